/*
 * Holds one computed field definition and converts it to and from a bar-separated text, ACL script
 * code and JSON. The text is a body of pieces, optionally followed by a type tail. Reading strips
 * the tail first, then splits and decodes the body, and then picks the plain, static or
 * conditional form from the third piece. Writing goes the other way: pieces, encoding where
 * needed, tail last. The constructor enforces the rules for a valid definition, and reading turns
 * its exceptions into an empty result.
 */
#include "core/models/define_field_config.h"

#include <iostream>

#include "core/acl/acl_field_category.h"
#include "core/utils/config_text.h"
#include "core/utils/console_log.h"

namespace fernhollow {

namespace {

using Json = nlohmann::ordered_json;

constexpr const char* kTypeMarker = "DFTYPE";
constexpr const char* kEncodedMarker = "DFENC";

// The type is none both when there was no tail and when the tail's category normalised to nothing;
// in the second case the body is still shortened.
struct Stripped {
    std::string body;
    std::optional<std::string> confirmedType;
};

// Whether a piece reads as the type marker (the reader compares it trimmed, in any case).
bool readsAsTypeMarker(const std::string& piece) { return config_text::toUpper(config_text::trim(piece)) == kTypeMarker; }

// A category that normalises to nothing adds no tail, so the body comes back unchanged.
std::string withTypeTail(const std::string& body, const std::optional<std::string>& category) {
    const std::string normalised = normalizeAclFieldCategory(config_text::trim(category.value_or("")));
    if (normalised.empty()) return body;
    return body + "|" + kTypeMarker + "|" + normalised;
}

// Removes tails from the end until none is left. With "F|a|DFTYPE|x|DFTYPE|y" the body is "F|a"
// and the remembered category is x, the leftmost one, because each round overwrites the last.
Stripped stripTypeTail(const std::string& text) {
    auto pieces = config_text::split(text, '|');
    bool dropped = false;
    std::string remembered;
    while (pieces.size() >= 2 && readsAsTypeMarker(pieces[pieces.size() - 2])) {
        remembered = config_text::trim(pieces.back());
        pieces.resize(pieces.size() - 2);
        dropped = true;
    }
    if (!dropped) return {text, std::nullopt};
    Stripped s{config_text::join(pieces, "|"), std::nullopt};
    const std::string category = normalizeAclFieldCategory(remembered);
    if (!category.empty()) s.confirmedType = category;
    return s;
}

// The percent sign has to be encoded along with the bar. A literal "%7C" in a formula becomes
// "%257C" and so is not mistaken for an encoded bar on reading.
std::string encodePiece(const std::string& piece) {
    std::string out;
    for (char c : piece) {
        if (c == '%') out += "%25";
        else if (c == '|') out += "%7C";
        else out += c;
    }
    return out;
}

// Decodes in one pass and never looks again at what it produced, so "%257C" gives "%7C" and not a
// bar. Hex digits match in any case, and every other percent sequence, such as the end of "50%",
// is copied as it is.
std::string decodePiece(const std::string& piece) {
    std::string out;
    for (std::size_t i = 0; i < piece.size(); ++i) {
        if (piece[i] == '%' && i + 2 < piece.size()) {
            const std::string hex = config_text::toUpper(piece.substr(i + 1, 2));
            if (hex == "7C") { out += '|'; i += 2; continue; }
            if (hex == "25") { out += '%'; i += 2; continue; }
        }
        out += piece[i];
    }
    return out;
}

// The pieces of a body. An encoded body (last piece DFENC) is decoded piece by piece. In an
// older, unencoded plain body the formula runs to the end, so a formula with "||" survives.
std::vector<std::string> bodyPieces(const std::string& body) {
    auto pieces = config_text::split(body, '|');
    if (pieces.size() >= 2 && pieces.back() == kEncodedMarker) {
        pieces.pop_back();
        for (auto& p : pieces) p = decodePiece(p);
        return pieces;
    }
    if (pieces.size() > 2) {
        const std::string flag = pieces[2];
        const bool isStaticBody = config_text::toUpper(config_text::trim(flag)) == "STATIC";
        // A lone empty piece after the formula is a trailing bar, not part of the formula.
        const bool trailingBar = pieces.size() == 3 && flag.empty();
        // "F|a||b" has an empty third piece and four pieces in all, so it becomes "F" and "a||b".
        // "F|a|" counts as a trailing bar and keeps its three pieces. The "1" is compared
        // untrimmed, as in the form choice of fromString, and the two tests must stay alike.
        if (!isStaticBody && flag != "1" && !trailingBar) {
            const auto firstBar = body.find('|');
            return {pieces[0], body.substr(firstBar + 1)};
        }
    }
    return pieces;
}

}  // namespace

FieldDefinition::FieldDefinition(std::string fieldName, std::string formula, bool isConditional, bool isStatic,
                                 std::optional<std::string> staticSourceField, bool treatBlankAsNull,
                                 std::vector<FieldCondition> conditions, std::optional<std::string> confirmedAclType)
    : fieldName_(std::move(fieldName)),
      formula_(std::move(formula)),
      isConditional_(isConditional),
      isStatic_(isStatic),
      staticSourceField_(std::move(staticSourceField)),
      treatBlankAsNull_(treatBlankAsNull),
      conditions_(std::move(conditions)) {
    // The checks read the members, not the parameters, because the strings have already been moved
    // out of the parameters.
    if (fieldName_.empty()) throw FieldDefinitionError("Field name cannot be empty");
    // A static field may have an empty formula, since its code is built from the source field.
    if (formula_.empty() && !isStatic_) throw FieldDefinitionError("Field formula cannot be empty");
    if (isConditional_ && isStatic_) throw FieldDefinitionError("Field cannot be both conditional and static");
    if (isStatic_ && (!staticSourceField_ || config_text::isBlank(*staticSourceField_))) {
        throw FieldDefinitionError("Static field source cannot be empty");
    }
    if (confirmedAclType) {
        const std::string category = normalizeAclFieldCategory(*confirmedAclType);
        // A type that normalises to nothing is left unset and does not make the definition
        // invalid.
        if (!category.empty()) confirmedAclType_ = category;
    }
}

// Gives none for absent or empty text, for fewer than two pieces, and for pieces the constructor
// rejects, such as a blank name or a static form without a source. A third piece other than STATIC
// or "1" is ignored and the field is read as plain.
std::optional<FieldDefinition> FieldDefinition::fromString(const std::optional<std::string>& text) {
    if (!text || text->empty()) return std::nullopt;
    const Stripped stripped = stripTypeTail(*text);
    const auto pieces = bodyPieces(stripped.body);
    if (pieces.size() < 2) return std::nullopt;
    const std::string name = config_text::trim(pieces[0]);
    const std::string formula = config_text::trim(pieces[1]);
    try {
        if (pieces.size() == 2) {
            return FieldDefinition(name, formula, false, false, std::nullopt, true, {}, stripped.confirmedType);
        }
        if (config_text::toUpper(config_text::trim(pieces[2])) == "STATIC") {
            std::optional<std::string> source;
            if (pieces.size() >= 4) source = config_text::trim(pieces[3]);
            // Only an explicit "0" turns this off, so a static text without a fifth piece treats
            // blanks as null.
            const bool blankAsNull = !(pieces.size() >= 5 && config_text::trim(pieces[4]) == "0");
            return FieldDefinition(name, formula, false, true, source, blankAsNull, {}, stripped.confirmedType);
        }
        if (pieces[2] == "1") {
            std::vector<FieldCondition> conditions;
            // Pieces are taken in pairs from the fourth on, and a last piece without a partner is
            // ignored. That covers the single empty piece written when there are no conditions and
            // the one added before the encoding marker.
            for (std::size_t i = 3; i + 1 < pieces.size(); i += 2) {
                FieldCondition c{config_text::trim(pieces[i]), config_text::trim(pieces[i + 1])};
                if (readsAsTypeMarker(c.condition)) continue;
                conditions.push_back(std::move(c));
            }
            return FieldDefinition(name, formula, true, false, std::nullopt, true, std::move(conditions),
                                   stripped.confirmedType);
        }
        return FieldDefinition(name, formula, false, false, std::nullopt, true, {}, stripped.confirmedType);
    } catch (const FieldDefinitionError& e) {
        logTrace(logText("Error creating field definition: ", e.what()));
        return std::nullopt;
    }
}

std::string FieldDefinition::toString() const {
    std::vector<std::string> pieces = {fieldName_, formula_};
    // Runs parallel to the pieces and marks those that hold user text and may contain a bar. Each
    // piece added needs its flag, or the loop below reads the wrong entry.
    std::vector<bool> freeText = {true, true};
    if (isStatic_) {
        pieces.insert(pieces.end(), {"STATIC", config_text::trim(staticSourceField_.value_or("")),
                                     treatBlankAsNull_ ? "1" : "0"});
        freeText.insert(freeText.end(), {false, true, false});
    } else if (isConditional_) {
        pieces.push_back("1");
        freeText.push_back(false);
        if (conditions_.empty()) {
            pieces.emplace_back("");
            freeText.push_back(false);
        }
        for (const auto& c : conditions_) {
            pieces.push_back(c.condition);
            pieces.push_back(c.value);
            freeText.insert(freeText.end(), {true, true});
        }
    }
    // The reader takes a second-to-last piece "DFTYPE" for the type tail: such a body is encoded,
    // and an encoded one whose last piece reads "DFTYPE" gets an empty piece after it, which
    // every form ignores.
    bool needsEncoding = pieces.back() == kEncodedMarker || readsAsTypeMarker(pieces[pieces.size() - 2]);
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        if (freeText[i] && pieces[i].find('|') != std::string::npos) needsEncoding = true;
    }
    // Name "F" with formula "a|b" is written as "F|a%7Cb|DFENC". All pieces are encoded, fixed
    // ones too, because the reader decodes every piece once it sees the marker.
    if (needsEncoding) {
        for (auto& p : pieces) p = encodePiece(p);
        if (readsAsTypeMarker(pieces.back())) pieces.emplace_back("");
        pieces.emplace_back(kEncodedMarker);
    }
    // The tail goes on after encoding and stays outside it, so the type can be read or replaced
    // without decoding the body.
    return withTypeTail(config_text::join(pieces, "|"), confirmedAclType_);
}

// Needs no valid definition: the type is found even where fromString would give none.
std::optional<std::string> FieldDefinition::confirmedAclTypeFromConfig(const std::optional<std::string>& text) {
    if (!text) return std::nullopt;
    const auto type = stripTypeTail(*text).confirmedType;
    if (!type) return std::nullopt;
    const std::string category = normalizeAclFieldCategory(*type);
    if (category.empty()) return std::nullopt;
    return category;
}

// Old tails are removed first, so tails do not pile up. A missing or unrecognised category
// therefore clears the stored type, and the body stays as it was, encoded or not.
std::string FieldDefinition::withConfirmedAclType(const std::string& text, const std::optional<std::string>& category) {
    return withTypeTail(stripTypeTail(text).body, category);
}

// Pieces are decoded but neither trimmed nor checked, so an empty name or formula is returned as
// it stands.
std::optional<FieldDefinition::NameAndFormula> FieldDefinition::namePartAndFormulaPart(const std::string& text) {
    const auto pieces = bodyPieces(stripTypeTail(text).body);
    if (pieces.size() < 2) return std::nullopt;
    return NameAndFormula{pieces[0], pieces[1]};
}

std::string FieldDefinition::toAclCode() const {
    if (isStatic_) {
        const std::string source = config_text::trim(staticSourceField_.value_or(""));
        std::string code = "DEFINE FIELD " + fieldName_ + " COMPUTED\nSTATIC IF " + source + " <> \"\"\n" + source;
        while (!code.empty() && config_text::isBlankChar(code.back())) code.pop_back();
        return code;
    }
    if (!isConditional_) return "DEFINE FIELD " + fieldName_ + " COMPUTED " + formula_;
    std::string code = "DEFINE FIELD " + fieldName_ + " COMPUTED\n\n";
    // Conditions keep their order, and the formula follows as the line without IF, the value used
    // when no condition holds.
    for (const auto& c : conditions_) code += " " + c.value + " IF " + c.condition + "\n";
    code += " " + formula_ + "\n";
    return code;
}

Json FieldDefinition::toJson() const {
    Json json = Json::object();
    json["type"] = "calculate_field";
    json["fieldName"] = fieldName_;
    // An empty formula, possible only for a static field, is written as null.
    json["formula"] = formula_.empty() ? Json(nullptr) : Json(formula_);
    json["isConditional"] = isConditional_;
    json["isStatic"] = isStatic_;
    Json conditions = Json::array();
    for (const auto& c : conditions_) conditions.push_back(Json{{"condition", c.condition}, {"value", c.value}});
    json["conditions"] = std::move(conditions);
    Json options = Json::object();
    options["sourceField"] = staticSourceField_ ? Json(*staticSourceField_) : Json(nullptr);
    options["treatBlankAsNull"] = treatBlankAsNull_;
    json["staticOptions"] = std::move(options);
    // The key is left out when there is no confirmed type, unlike the source field above, which is
    // written as null.
    if (confirmedAclType_ && !config_text::isBlank(*confirmedAclType_)) json["confirmedAclType"] = *confirmedAclType_;
    return json;
}

}  // namespace fernhollow
