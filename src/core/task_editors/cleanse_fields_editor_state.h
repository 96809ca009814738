#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/models/analytics_task.h"
#include "core/models/cleanse_fields_config.h"

namespace fernhollow {

// What the Cleanse Fields editor edits: one entry per upstream field (then the stored entries
// whose field has gone), the two global options, the output table, and the texts of the
// selected field's controls. Every edit maps the selected entry to a new one.
class CleanseFieldsEditorState {
public:
    CleanseFieldsEditorState(const std::string& config, std::string taskName, const std::string& storedOutputTable,
                             FieldList upstream, bool ownMode);

    std::vector<CleanseFieldConfig> fields;
    bool removeNullRows = false;
    bool removeNullColumns = false;
    bool autoNumber = true;
    std::string outputTableName;  // the custom name as typed
    std::string error;            // shown under the summary

    // The selected field's control texts.
    std::string outName, replacement, precision = "18", scale = "2";

    // Commits the selected field, then selects `source` and loads its controls.
    void select(const std::string& source);
    const CleanseFieldConfig* current() const;
    std::optional<std::size_t> selectedIndex() const { return selected_; }

    void setReplaceNull(bool on);
    void setCustomReplacement(bool custom);
    void setReplacementValue(const std::string& text);
    void setOutputName(const std::string& text);
    void setConvert(bool on);
    void setOutputType(const std::string& type);
    void setPrecisionText(const std::string& text);
    void setScaleText(const std::string& text);
    void setStringAction(const std::string& actionType, bool on);
    void setCaseMode(const std::string& mode);
    void setDateSpec(const FlexibleDateParseSpec& spec);

    // The stored replacement mode of an entry: "defaultForType" or "custom".
    static std::string replacementMode(const CleanseFieldConfig& entry);
    std::string inputType(const CleanseFieldConfig& entry) const;
    std::string outputType(const CleanseFieldConfig& entry) const;
    std::string outputNameLabel(const CleanseFieldConfig& entry) const;
    std::string changeLine(const CleanseFieldConfig& entry) const;
    // The base the type sections work on: the output type's when converting, else the input's.
    std::string effectiveBaseType(const CleanseFieldConfig& entry) const;
    // The entries the filter shows (source or output name contains it, any case), in order.
    std::vector<std::size_t> filtered(const std::string& filter) const;
    std::string summary() const;
    // The first blank or repeated output name (any case), or the empty text.
    std::string nameProblem() const;

    // The problem that keeps Save from storing, or none; then the texts to store.
    std::optional<std::string> saveProblem() const;
    struct Saved {
        std::string config;
        std::string outputTableName;  // empty: the task's name
    };
    Saved commitForSave();

    // The eight output types offered, and the base shown for a stored type.
    static const std::vector<std::string>& outputTypes();

private:
    void commit();
    void update(CleanseFieldConfig entry);
    const AclField* upstreamFor(const std::string& source) const;
    CleanseFieldConfig withReplaceNull(const CleanseFieldConfig& entry, bool on, const std::string& mode) const;
    static CleanseFieldConfig withConvertType(const CleanseFieldConfig& entry, bool on, const std::string& type,
                                              const FlexibleDateParseSpec& spec);

    std::string taskName_;
    std::string storedOutputTable_;
    FieldList upstream_;
    bool ownMode_;
    std::optional<std::size_t> selected_;
};

}  // namespace fernhollow
