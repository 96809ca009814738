#include <gtest/gtest.h>

#include "core/task_editors/cleanse_fields_editor_state.h"

namespace fernhollow {
namespace {

const FieldList kUpstream = {AclField("Name", "Character", 1, 30), AclField("Amount", "Numeric", 31, 12, 2),
                             AclField("Posted", "Character", 43, 10)};

TEST(CleanseFieldsEditorState, VisitingAFieldLeavesItsNullsAloneAndCustomValuesSurviveReadingBack) {
    CleanseFieldsEditorState state("", "Task002", "", kUpstream, true);
    ASSERT_EQ(state.fields.size(), 3u);
    EXPECT_EQ(state.current()->sourceFieldName, "Name");
    // Selecting fields one after another commits each, and must not switch replacement on.
    state.select("Amount");
    state.select("Posted");
    state.select("Name");
    for (const CleanseFieldConfig& entry : state.fields) EXPECT_FALSE(entry.replaceNullEnabled()) << entry.sourceFieldName;
    EXPECT_EQ(state.commitForSave().config,
              R"({"taskType":"cleanseFields","configurationVersion":2,"removeNullRows":false,"removeNullColumns":false,"fields":[]})");

    state.setReplaceNull(true);
    state.setCustomReplacement(true);
    state.setReplacementValue("n/a");
    state.select("Amount");
    const std::string saved = state.commitForSave().config;
    EXPECT_NE(saved.find(R"("actionType":"replaceNull","enabled":true,"replacementMode":"custom","replacementValue":"n/a")"),
              std::string::npos)
        << saved;
    // Read back: the value is in the field, and leaving the field keeps it a custom replacement.
    CleanseFieldsEditorState again(saved, "Task002", "", kUpstream, true);
    EXPECT_EQ(again.replacement, "n/a");
    EXPECT_EQ(again.changeLine(*again.current()), "Replace NULLs with \"n/a\"");
    again.select("Posted");
    EXPECT_EQ(again.commitForSave().config, saved);
    EXPECT_FALSE(again.fields[2].replaceNullEnabled());
}

TEST(CleanseFieldsEditorState, TypesNamesAndTheOutputTable) {
    CleanseFieldsEditorState state("", "Task002", "Task002", kUpstream, true);
    EXPECT_TRUE(state.autoNumber);  // the task's own name is no custom name
    state.select("Posted");
    state.setConvert(true);  // a text field converts to VARCHAR until another type is chosen
    EXPECT_EQ(state.summary(), "1 type conversion");
    state.setOutputType("DATE");
    EXPECT_EQ(state.outputType(*state.current()), "DATE");
    EXPECT_EQ(state.effectiveBaseType(*state.current()), "DATE");
    state.setOutputType("VARCHAR");  // the field's own type: conversion off again
    EXPECT_FALSE(state.current()->convertTypeEnabled());

    state.select("Amount");
    state.setOutputType("DECIMAL");
    state.setPrecisionText("x");
    state.setScaleText("");
    EXPECT_EQ(state.current()->formattedOutputTypeSql(), "DECIMAL(18, 2)");
    EXPECT_FALSE(state.current()->convertTypeEnabled());  // Numeric is already DECIMAL

    state.select("Name");
    state.setStringAction("trim", true);
    state.setStringAction("changeCase", true);
    state.setCaseMode("title");
    EXPECT_EQ(state.changeLine(*state.current()), "Trim \u00b7 Title");
    state.setOutputName(" amount ");
    EXPECT_EQ(state.error, "Duplicate output field name: \"Amount\".");
    EXPECT_EQ(state.saveProblem(), "Duplicate output field name: \"Amount\".");
    state.setOutputName("Vendor");
    EXPECT_EQ(state.saveProblem(), std::nullopt);
    EXPECT_EQ(state.filtered("VEND"), (std::vector<std::size_t>{0}));
    EXPECT_TRUE(state.filtered("zzz").empty());

    state.autoNumber = false;
    EXPECT_EQ(state.saveProblem(), "Enter an output table name, or turn auto-numbering on.");
    state.outputTableName = " Clean ";
    EXPECT_EQ(state.commitForSave().outputTableName, "Clean");

    // A stored entry whose field has gone stays, last, and is kept on save.
    CleanseFieldsEditorState gone(R"({"fields":[{"sourceFieldName":"Old","outputFieldName":"New"}]})", "Task002", "",
                                  kUpstream, false);
    ASSERT_EQ(gone.fields.size(), 4u);
    EXPECT_TRUE(gone.fields.back().missingSource);
    EXPECT_EQ(gone.changeLine(gone.fields.back()), "Missing upstream field");
    EXPECT_NE(gone.commitForSave().config.find(R"("missingSource":true)"), std::string::npos);
}

}  // namespace
}  // namespace fernhollow
