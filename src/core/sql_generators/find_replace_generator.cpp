/*
 * Builds the statement that looks up search texts from one table (R) in a column of another (F),
 * then replaces what was found or appends columns of the matching R row. generate first settles
 * which input plays which part, then takes one of two routes. Replacing several finds inside a
 * text goes to multiReplaceInTurnSql or multiReplaceOnePassSql. Everything else joins each F row
 * to its first matching R row, with matchPredicate as the join condition and replaceExpression for
 * the new text. Rows are tied together by rowid, and every F row stays in the output.
 */
#include "core/sql_generators/find_replace_generator.h"

#include <set>

#include "core/models/find_replace_config.h"
#include "core/sql_generators/sql_comment.h"
#include "core/sql_generators/task_table_names.h"
#include "core/sql_utils/generator_text.h"
#include "core/sql_utils/sql_quoting.h"

namespace fernhollow {

namespace {

// Each boundary is a capture group, so that a replacement can put back the character it matched.
// The start or end of the text also counts and captures nothing.
const char* kBoundaryBefore = "'(^|[^A-Za-z0-9_])'";
const char* kBoundaryAfter = "'([^A-Za-z0-9_]|$)'";
// Stands for the replacement while the regular expression works: a private-use character, so
// that text of the replacement is never read as a back-reference and never matched again.
const char* kMark = "chr(57344)";

std::string lowerIf(bool on, const std::string& x) { return on ? "lower(" + x + ")" : x; }

// The search argument is an SQL expression, usually a column, so the escaping runs in the database
// for each row. The boundary before is group 1 and the boundary after is group 2, which the
// replacement in replaceWholeWordsSql relies on.
std::string wholeWordPattern(const std::string& search) {
    std::string pattern(kBoundaryBefore);
    return pattern.append(" || regexp_escape(").append(search).append(") || ").append(kBoundaryAfter);
}

// Every whole-word occurrence of the search text replaced. The boundary characters are part of
// each match (DuckDB's regular expressions have no look-ahead), so an occurrence that shares its
// boundary with the previous one is found by the second pass; the mark then becomes the
// replacement literally.
std::string replaceWholeWordsSql(const std::string& x, const std::string& search, const std::string& replacement,
                                 bool caseInsensitive) {
    const std::string pattern = wholeWordPattern(search);
    const std::string with = std::string("'\\1' || ") + kMark + " || '\\2'";
    const std::string options = caseInsensitive ? "'gi'" : "'g'";
    const std::string once = "regexp_replace(" + x + ", " + pattern + ", " + with + ", " + options + ")";
    // With the search "a" and the text "a a a", the first pass uses up the first blank together
    // with the first "a" and so misses the middle one, giving "# a #" if # is the mark. The second
    // pass finds it between its two blanks.
    const std::string twice = "regexp_replace(" + once + ", " + pattern + ", " + with + ", " + options + ")";
    return "replace(" + twice + ", " + kMark + ", " + replacement + ")";
}

// The SQL replace function is case-sensitive, so the search is done by a regular expression with
// the options 'gi' and only the mark is replaced by plain text.
std::string replaceAllIgnoringCaseSql(const std::string& x, const std::string& search, const std::string& replacement) {
    return "replace(regexp_replace(" + x + ", regexp_escape(" + search + "), " + kMark + ", 'gi'), " + kMark + ", " +
           replacement + ")";
}

// The condition that joins an F text to a lookup row. It runs where the lookup has the alias r,
// while replaceExpression works on the joined result under the alias m. Both have to treat mode,
// case and whole words alike, or a row could match and then stay unreplaced. In entire mode the
// whole-word setting changes nothing.
std::string matchPredicate(bool ci, const std::string& x, bool wholeWord, FindReplaceFindMode mode) {
    const std::string search = "r._qxj_search";
    switch (mode) {
        case FindReplaceFindMode::entire:
            return lowerIf(ci, x) + " = " + lowerIf(ci, search);
        case FindReplaceFindMode::anyPart:
            if (wholeWord) {
                return "regexp_matches(" + x + ", " + wholeWordPattern(search) + (ci ? ", 'i'" : "") + ")";
            }
            return "contains(" + lowerIf(ci, x) + ", " + lowerIf(ci, search) + ")";
        case FindReplaceFindMode::beginning:
            break;
    }
    if (wholeWord) {
        // regexp_matches looks anywhere in the text, so the "^" ties the match to the beginning.
        // The search "cat" then matches "cat food" but not "category".
        return "regexp_matches(" + x + ", '^' || regexp_escape(" + search + ") || " + kBoundaryAfter +
               (ci ? ", 'i'" : "") + ")";
    }
    return "starts_with(" + lowerIf(ci, x) + ", " + lowerIf(ci, search) + ")";
}

// Gives the new text of a row that has already matched; the caller handles the rows without a
// match.
std::string replaceExpression(bool ci, const std::string& x, bool wholeWord, FindReplaceFindMode mode) {
    const std::string search = "m._qxj_search";
    const std::string replacement = "m._qxj_replace";
    switch (mode) {
        case FindReplaceFindMode::entire:
            return replacement;
        case FindReplaceFindMode::anyPart:
            if (wholeWord) return replaceWholeWordsSql(x, search, replacement, ci);
            return ci ? replaceAllIgnoringCaseSql(x, search, replacement)
                      : "replace(" + x + ", " + search + ", " + replacement + ")";
        case FindReplaceFindMode::beginning:
            break;
    }
    if (wholeWord) {
        // The match includes the character after the word, and '\1' puts it back: with "cat" to
        // "dog", "cat food" turns into the mark plus " food" and then into "dog food". One pass is
        // enough, as only the beginning can match.
        const std::string once = "regexp_replace(" + x + ", '^' || regexp_escape(" + search + ") || " +
                                 kBoundaryAfter + ", " + kMark + " || '\\1'" + (ci ? ", 'i'" : "") + ")";
        return "replace(" + once + ", " + kMark + ", " + replacement + ")";
    }
    // The rest of the text is kept from the position after the search text: for "Mr Smith" and the
    // search "Mr", substr starts at 3 and keeps " Smith".
    return "CASE WHEN starts_with(" + lowerIf(ci, x) + ", " + lowerIf(ci, search) + ") THEN " + replacement +
           " || substr(" + x + ", length(" + search + ") + 1) ELSE " + x + " END";
}

// The lookup's rows with a search text, in row order; a replacement that is NULL removes what it
// finds.
std::string multiLookupSql(const std::string& r, const std::string& p, const std::string& s) {
    // Gives a single CTE ending in a comma, so the caller has to put another one after it. The
    // WHERE filter applies before row_number, so rn runs 1 to n without gaps even when rows are
    // left out; the step counter in multiReplaceInTurnSql depends on that. Empty search texts must
    // stay out, because they would match everywhere.
    std::string sql;
    sql += "lookup AS (\n";
    sql += "  SELECT\n";
    sql += "    CAST(" + s + " AS VARCHAR) AS search_val,\n";
    sql += "    coalesce(CAST(" + p + " AS VARCHAR), '') AS replace_val,\n";
    sql += "    row_number() OVER (ORDER BY rowid) AS rn\n";
    sql += "  FROM " + r + "\n";
    sql += "  WHERE CAST(" + s + " AS VARCHAR) IS NOT NULL\n";
    sql += "    AND CAST(" + s + " AS VARCHAR) <> ''\n";
    sql += "),\n";
    return sql;
}

// Every lookup row in turn, in row order, each over the text the rows before it left (rows A->B
// then B->C turn "A" into "C"); a text no row matches keeps its value.
std::string multiReplaceInTurnSql(bool ci, bool wholeWord, const std::string& f, const std::string& r,
                                  const std::string& p, const std::string& s, const std::string& output,
                                  const std::string& w) {
    // One replacement step over the current text, built by the same helpers as the single form.
    // All three variants replace every occurrence, not just the first.
    std::string step;
    if (wholeWord) {
        step = replaceWholeWordsSql("cur.txt", "l.search_val", "l.replace_val", ci);
    } else if (ci) {
        step = replaceAllIgnoringCaseSql("cur.txt", "l.search_val", "l.replace_val");
    } else {
        step = "replace(cur.txt, l.search_val, l.replace_val)";
    }
    std::string sql;
    sql += "CREATE OR REPLACE TABLE " + output + " AS\n";
    sql += "WITH RECURSIVE\n";
    sql += multiLookupSql(r, p, s);
    // An empty lookup gives 0 instead of NULL, so the recursion makes no rounds and the texts stay
    // as they were.
    sql += "max_rn AS (SELECT coalesce(max(rn), 0) AS n FROM lookup),\n";
    // Starts with each F text at step 0, and every round applies the lookup row whose rn is step +
    // 1. With two lookup rows a text appears three times, at steps 0, 1 and 2.
    sql += "walk AS (\n";
    sql += "  SELECT\n";
    sql += "    f.rowid AS fid,\n";
    sql += "    CAST(f." + w + " AS VARCHAR) AS txt,\n";
    sql += "    0 AS step\n";
    sql += "  FROM " + f + " AS f\n";
    sql += "  UNION ALL\n";
    sql += "  SELECT\n";
    sql += "    cur.fid,\n";
    sql += "    CASE\n";
    sql += "      WHEN l.search_val IS NULL THEN cur.txt\n";
    sql += "      ELSE " + step + "\n";
    sql += "    END,\n";
    sql += "    cur.step + 1\n";
    sql += "  FROM walk AS cur\n";
    sql += "  CROSS JOIN max_rn AS m\n";
    sql += "  LEFT JOIN lookup AS l ON l.rn = cur.step + 1\n";
    // Ends the recursion once the last lookup row has been applied.
    sql += "  WHERE cur.step < m.n\n";
    sql += "),\n";
    sql += "final_txt AS (\n";
    sql += "  SELECT fid, txt\n";
    sql += "  FROM walk\n";
    // Earlier steps are still in walk, so only the highest step of each row, the finished text, is
    // kept. Without this the final join would repeat every F row once per step.
    sql += "  QUALIFY row_number() OVER (PARTITION BY fid ORDER BY step DESC) = 1\n";
    sql += ")\n";
    sql += "SELECT\n";
    // The searched column is taken out and added again under its own name, so it moves to the end
    // of the output and is always text.
    sql += "  f.* EXCLUDE (" + w + "),\n";
    sql += "  coalesce(ft.txt, CAST(f." + w + " AS VARCHAR)) AS " + w + "\n";
    sql += "FROM " + f + " AS f\n";
    sql += "LEFT JOIN final_txt AS ft ON ft.fid = f.rowid;\n";
    return sql;
}

// One pass over the text: every place where a search value of the table stands is replaced once,
// by the first row whose value matches there, and a replacement is never searched again (a
// letter substitution A->B, B->C gives "BC" for "AB"). The pattern is the table's search values
// as alternatives in row order; the text is split at the matches and put together again with
// each match's replacement. A text without a match is its one piece.
std::string multiReplaceOnePassSql(bool ci, bool wholeWord, const std::string& f, const std::string& r,
                                   const std::string& p, const std::string& s, const std::string& output,
                                   const std::string& w) {
    // The form in which a found text is looked up later. When case is ignored, the map keys and
    // the found pieces are both lowered, so "CAT" in the text finds the entry for "Cat".
    const std::string key = lowerIf(ci, "search_val");
    std::string alternative = "regexp_escape(search_val)";
    if (wholeWord) {
        // A word boundary where the search value begins or ends with a word character.
        alternative = "CASE WHEN regexp_matches(search_val, '^[A-Za-z0-9_]') THEN '\\b' ELSE '' END || " + alternative +
                      " || CASE WHEN regexp_matches(search_val, '[A-Za-z0-9_]$') THEN '\\b' ELSE '' END";
    }
    const std::string x = "CAST(f." + w + " AS VARCHAR)";
    std::string sql;
    sql += "CREATE OR REPLACE TABLE " + output + " AS\n";
    sql += "WITH " + multiLookupSql(r, p, s);
    // Keeps the first row for each key. A DuckDB map can't hold the same key twice, so duplicates
    // in the lookup would make the statement fail.
    sql += "firsts AS (\n";
    sql += "  SELECT *, " + key + " AS key_val\n";
    sql += "  FROM lookup\n";
    sql += "  QUALIFY row_number() OVER (PARTITION BY " + key + " ORDER BY rn) = 1\n";
    sql += "),\n";
    sql += "pairs AS (\n";
    sql += "  SELECT\n";
    // The search values A and B give the pattern (?:A|B), with (?i) in front when case is ignored.
    // Alternatives stand in row order, so the earlier row wins where two could match at the same
    // place. With no lookup rows string_agg gives NULL and the pattern is NULL too.
    sql += std::string("    '") + (ci ? "(?i)" : "") + "(?:' || string_agg(" + alternative + ", '|' ORDER BY rn) || ')' AS pattern,\n";
    // Both lists have the same order, which is what pairs each key with its own replacement.
    sql += "    map(list(key_val ORDER BY rn), list(replace_val ORDER BY rn)) AS replacements\n";
    sql += "  FROM firsts\n";
    sql += "),\n";
    sql += "pieces AS (\n";
    sql += "  SELECT\n";
    sql += "    f.rowid AS fid,\n";
    // The same pattern must serve for the split and the extraction: n matches give n found texts
    // and n + 1 parts around them, some of which may be empty.
    sql += "    regexp_split_to_array(" + x + ", pairs.pattern) AS parts,\n";
    sql += "    regexp_extract_all(" + x + ", pairs.pattern) AS found,\n";
    sql += "    pairs.replacements\n";
    sql += "  FROM " + f + " AS f\n";
    sql += "  CROSS JOIN pairs\n";
    // Rows without a pattern or a text are left out here and come back through the LEFT JOIN below
    // with their old value.
    sql += "  WHERE pairs.pattern IS NOT NULL AND f." + w + " IS NOT NULL\n";
    sql += ")\n";
    sql += "SELECT\n";
    sql += "  f.* EXCLUDE (" + w + "),\n";
    sql += "  CASE WHEN pc.fid IS NULL OR len(pc.found) = 0 THEN " + x + "\n";
    // DuckDB lists count from 1 and range leaves out its end, so i runs from 1 to the number of
    // matches and parts[i + 1] is the text after found[i]. For "AB" with A to B and B to C, three
    // empty parts and the found texts A and B give "B" followed by "C". A found text without a map
    // entry stays as it is.
    sql += std::string("       ELSE pc.parts[1] || array_to_string(list_transform(range(1, len(pc.found) + 1), ") +
           "i -> coalesce(map_extract_value(pc.replacements, " + lowerIf(ci, "pc.found[i]") +
           "), pc.found[i]) || pc.parts[i + 1]), '') END AS " + w + "\n";
    sql += "FROM " + f + " AS f\n";
    sql += "LEFT JOIN pieces AS pc ON pc.fid = f.rowid;\n";
    return sql;
}

// Returns a pointer into the given list, or nullptr for an unknown id, so the result is valid only
// as long as the list is unchanged.
const AnalyticsTaskModel* findTask(const TaskModelList& tasks, const std::string& id) {
    for (const AnalyticsTaskModel& task : tasks) {
        if (task.id == id) return &task;
    }
    return nullptr;
}

}  // namespace

std::string FindReplaceGenerator::generate(const GenerationContext& context) const {
    const AnalyticsTaskModel& task = context.task;
    const bool high = context.isHighDetail();
    FindReplaceConfig config = FindReplaceConfig::parse(task.inputData);
    std::vector<std::string> candidates;
    for (const AnalyticsTaskModel* input : context.connectedInputs()) candidates.push_back(input->id);
    // The stored task ids are candidates only when nothing is connected.
    if (candidates.empty()) {
        if (!config.findTaskId.empty()) candidates.push_back(config.findTaskId);
        if (!config.replaceTaskId.empty()) candidates.push_back(config.replaceTaskId);
    }
    // Has to come before the lookups below, which use the ids it sets.
    std::tie(config.findTaskId, config.replaceTaskId) = FindReplaceConfig::resolvePorts(config, candidates);

    std::string sql;
    // An incomplete configuration isn't an error: the result is a single comment at high detail
    // and otherwise an empty string.
    if (!config.isComplete()) {
        if (high) sql += "-- Find and Replace not fully configured; no SQL generated.\n";
        return sql;
    }
    const AnalyticsTaskModel* findTaskModel = findTask(context.allTasks, config.findTaskId);
    const AnalyticsTaskModel* replaceTaskModel = findTask(context.allTasks, config.replaceTaskId);
    // Each input is read as the table its task hands on, pass-through kinds looked through.
    const std::string fTable = findTaskModel ? getTableNameForTask(task, findTaskModel, &context.allTasks) : "";
    const std::string rTable = replaceTaskModel ? getTableNameForTask(task, replaceTaskModel, &context.allTasks) : "";
    if (fTable.empty() || rTable.empty()) return sql + "-- Error: Find (F) or Replace (R) table not resolved\n";

    const std::string output = quoteTableName(writtenTableName(task).value_or(task.name));
    const std::string f = quoteTableName(fTable);
    const std::string r = quoteTableName(rTable);
    const std::string w = quoteFieldName(config.findWithinField);
    const std::string s = quoteFieldName(config.findValueField);
    const std::string p = quoteFieldName(config.replaceWithField);
    const bool append = config.replaceMode == FindReplaceReplaceMode::append;
    if (high) {
        sql += sqlCommentLine("Task: " + task.name + " - Find and Replace");
        sql += sqlCommentLine("F table: " + fTable + "  R table: " + rTable);
        sql += sqlCommentLine("Find within: " + config.findWithinField + "; Find value: " + config.findValueField);
        sql += "-- Mode: " + FindReplaceConfig::encodeFindMode(config.findMode) +
               "; Replace: " + FindReplaceConfig::encodeReplaceMode(config.replaceMode) + "\n";
        if (config.caseInsensitive) sql += "-- Case insensitive\n";
        if (config.matchWholeWord) sql += "-- Match whole word only\n";
        if (config.replaceMultipleFound) {
            sql += config.replaceMultipleInOnePass ? "-- Replace multiple found items in one pass\n"
                                                   : "-- Replace multiple found items\n";
        }
    }
    // Only this combination can replace several different search texts in one value. In the other
    // modes, and when appending, the first matching lookup row decides, even if
    // replaceMultipleFound is set.
    if (!append && config.replaceMultipleFound && config.findMode == FindReplaceFindMode::anyPart) {
        // The two functions take the same parameters in the same order, so either can be called
        // through form.
        const auto form = config.replaceMultipleInOnePass ? multiReplaceOnePassSql : multiReplaceInTurnSql;
        return sql + form(config.caseInsensitive, config.matchWholeWord, f, r, p, s, output, w);
    }
    const std::string x = "CAST(f." + w + " AS VARCHAR)";
    // The _qxj_ names are the ones matchPredicate and replaceExpression refer to, so a change here
    // has to be made there as well.
    std::vector<std::string> slim = {"CAST(r." + s + " AS VARCHAR) AS _qxj_search"};
    if (!append) slim.push_back("CAST(r." + p + " AS VARCHAR) AS _qxj_replace");
    slim.push_back("r.rowid AS _qxj_r_ord");
    if (append) {
        // matched passes on only what r_slim selects, so the fields to append have to be picked up
        // here for the final SELECT to find them.
        for (const std::string& field : config.appendFields) slim.push_back("r." + quoteFieldName(field));
    }
    sql += "CREATE OR REPLACE TABLE " + output + " AS\n";
    sql += "WITH r_slim AS (\n";
    sql += "  SELECT\n";
    for (size_t i = 0; i < slim.size(); ++i) sql += "    " + slim[i] + (i + 1 < slim.size() ? ",\n" : "\n");
    sql += "  FROM " + r + " AS r\n";
    sql += "  WHERE CAST(r." + s + " AS VARCHAR) IS NOT NULL\n";
    sql += "    AND CAST(r." + s + " AS VARCHAR) <> ''\n";
    sql += "),\n";
    sql += "r_lookup AS (\n";
    sql += "  SELECT *\n";
    sql += "  FROM r_slim\n";
    // Of several rows with the same search text the first is used. The comparison keeps case, so
    // "Cat" and "cat" both stay; when case is ignored, _qxj_hit below decides between them.
    sql += "  QUALIFY row_number() OVER (PARTITION BY _qxj_search ORDER BY _qxj_r_ord) = 1\n";
    sql += "),\n";
    sql += "matched AS (\n";
    sql += "  SELECT\n";
    sql += "    f.rowid AS _qxj_f_id,\n";
    sql += "    r.*,\n";
    // An F text may match several lookup rows, and this numbers them in R's row order. If "ca" is
    // in row 2 and "cat" in row 5, the text "cat" takes row 2: the earlier row wins, not the
    // longer search text.
    sql += "    row_number() OVER (PARTITION BY f.rowid ORDER BY r._qxj_r_ord) AS _qxj_hit\n";
    sql += "  FROM " + f + " AS f\n";
    sql += "  INNER JOIN r_lookup AS r\n";
    sql += "    ON " + matchPredicate(config.caseInsensitive, x, config.matchWholeWord, config.findMode) + "\n";
    sql += ")\n";
    if (append) {
        std::set<std::string> fNames;
        if (findTaskModel) {
            // The names F is known to have, used to keep the appended columns apart from them.
            for (const AclField& field : findTaskModel->availableFields) fNames.insert(field.name);
        }
        std::set<std::string> aliases;
        sql += "SELECT f.*";
        for (const std::string& field : config.appendFields) {
            // If F has a field City, an appended City becomes City_R. A name already given to
            // another appended field gets "_2" until it is unused, so City appended twice gives
            // City_R and City_R_2.
            std::string alias = fNames.count(field) ? field + "_R" : field;
            while (aliases.count(alias)) alias += "_2";
            aliases.insert(alias);
            sql += ", m." + quoteFieldName(field) + " AS " + quoteFieldName(alias);
        }
        sql += "\n";
    } else {
        sql += "SELECT\n";
        sql += "  f.* EXCLUDE (" + w + "),\n";
        // A row without a match keeps its value.
        sql += "  CASE WHEN m._qxj_f_id IS NULL THEN f." + w + "\n";
        sql += "       ELSE " + replaceExpression(config.caseInsensitive, x, config.matchWholeWord, config.findMode) +
               " END AS " + w + "\n";
    }
    sql += "FROM " + f + " AS f\n";
    sql += "LEFT JOIN matched AS m\n";
    // Taking only the first hit leaves at most one matched row for each F row, so the join can't
    // multiply rows. Being a LEFT JOIN, it also keeps rows without a match; when appending, their
    // added columns are NULL.
    sql += "  ON m._qxj_f_id = f.rowid AND m._qxj_hit = 1;\n";
    return sql;
}

}  // namespace fernhollow
