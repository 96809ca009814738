/*
 * Writes one DuckDB statement that groups records whose fields are nearly alike. Rows are
 * numbered, each fuzzy field is converted to a comparable value, and blocking keys limit which
 * rows meet; the pairs that pass are joined into connected groups, and each member is then scored
 * against its group's first record. The C++ helpers and the SQL stages are tied together by column
 * names built from a rule's position in its list, such as _fz_num_0, so a change to a name or to
 * list order must be made wherever it is read.
 */
#include "core/sql_generators/duplicates_fuzzy_sql.h"

#include <algorithm>

#include "core/sql_utils/column_type_utils.h"
#include "core/sql_generators/sql_comment.h"
#include "core/sql_utils/generator_text.h"
#include "core/sql_utils/sql_quoting.h"
#include "core/sql_utils/sql_utils.h"

namespace fernhollow {

namespace {

// The kind decides which typed column a rule uses and whether it has a tolerance; text covers
// every string similarity method.
enum class MethodKind { numericAbs, numericPct, date, text };

// A method not named here counts as text, and similarityFromNormalized in turn scores one it does
// not know with Jaro-Winkler.
MethodKind kindOf(const DuplicateFuzzyOptions& options) {
    const std::string method = DuplicateFuzzyMethod::normalize(options.method);
    if (method == "numeric_abs") return MethodKind::numericAbs;
    if (method == "numeric_pct") return MethodKind::numericPct;
    if (method == "date_within_days") return MethodKind::date;
    return MethodKind::text;
}

// Helper columns carry the rule's position instead of its field name, so they need no quoting and
// two rules on one field do not collide.
std::string idx(size_t i) { return std::to_string(i); }

// Must name the column that the enriched stage fills for the same kind and position; the other
// typed columns of that position are NULL.
std::string valueColumn(MethodKind kind, size_t i) {
    switch (kind) {
        case MethodKind::numericAbs:
        case MethodKind::numericPct:
            return "_fz_num_" + idx(i);
        case MethodKind::date:
            return "_fz_date_" + idx(i);
        case MethodKind::text:
            break;
    }
    return "_fz_norm_" + idx(i);
}

// Negative settings count as zero. A percentage becomes a fraction, so 5 gives 0.05, while amounts
// and days keep their unit. Text has no tolerance; its threshold is applied in matching_pairs.
double tolerance(const DuplicateFuzzyOptions& options, MethodKind kind) {
    switch (kind) {
        case MethodKind::numericAbs:
            return std::max(0.0, options.withinAbs);
        case MethodKind::numericPct:
            return std::max(0.0, options.withinPercent) / 100.0;
        case MethodKind::date:
            return static_cast<double>(std::max<std::int64_t>(0, options.withinDays));
        case MethodKind::text:
            break;
    }
    return 0.0;
}

// Used when the tolerance is zero. Two NULLs score 0.0, so missing values do not count as equal
// here.
std::string equalityScore(const std::string& x, const std::string& y) {
    return "(CASE WHEN " + x + " IS NULL OR " + y + " IS NULL THEN 0.0 WHEN " + x + " = " + y +
           " THEN 1.0 ELSE 0.0 END)";
}

// Divides the edit distance by the longer length: 'smith' and 'smyth' are one edit apart over five
// characters, giving 0.8. GREATEST starts at 1 so that two empty strings do not divide by zero;
// they score 1.0.
std::string editSimilarity(const std::string& function, const std::string& x, const std::string& y) {
    return "(1.0 - (CAST(" + function + "(" + x + ", " + y + ") AS DOUBLE) / GREATEST(1, LENGTH(" + x +
           "), LENGTH(" + y + "))))";
}

std::string similarityFromNormalized(const std::string& x, const std::string& y, const std::string& method) {
    if (method == "jaro") return "jaro_similarity(" + x + ", " + y + ")";
    if (method == "jaccard") return "jaccard(" + x + ", " + y + ")";
    // For these two methods the normalized method name is also the DuckDB function name.
    if (method == "levenshtein" || method == "damerau_levenshtein") return editSimilarity(method, x, y);
    // DuckDB's hamming raises an error on strings of different length, so the CASE must test the
    // lengths first. Unequal lengths and empty strings score 0.0.
    if (method == "hamming") {
        return "(CASE WHEN LENGTH(" + x + ") = LENGTH(" + y + ") AND LENGTH(" + x +
               ") > 0 THEN (1.0 - (CAST(hamming(" + x + ", " + y + ") AS DOUBLE) / LENGTH(" + x +
               "))) ELSE 0.0 END)";
    }
    return "jaro_winkler_similarity(" + x + ", " + y + ")";
}

// Whether a pair passes is kept apart from its score because the score falls to 0.0 right at the
// limit: with a tolerance of 10, values 10 apart pass but score 0.0. A test on the score could not
// tell them from a pair outside the limit.
std::string passExpression(size_t i, const DuplicateFuzzyOptions& options) {
    const MethodKind kind = kindOf(options);
    if (kind == MethodKind::text) return "1.0";
    const std::string a = "a." + valueColumn(kind, i);
    const std::string b = "b." + valueColumn(kind, i);
    const double t = tolerance(options, kind);
    const std::string both = a + " IS NOT NULL AND " + b + " IS NOT NULL AND ";
    if (kind == MethodKind::numericAbs) {
        return "(CASE WHEN " + both + "ABS(" + a + " - " + b + ") <= " + sqlDecimalLiteral(t) + " THEN 1.0 ELSE 0.0 END)";
    }
    if (kind == MethodKind::numericPct) {
        // The difference is measured against the larger magnitude, so the order of the two values
        // does not matter: 95 and 100 differ by 0.05 and pass at 5 percent. Two zeros pass through
        // the first test, where the ratio has no meaning.
        const std::string larger = "GREATEST(ABS(" + a + "), ABS(" + b + "))";
        return "(CASE WHEN " + both + "(" + larger + " = 0 OR ABS(" + a + " - " + b + ") / " + larger +
               " <= " + sqlDecimalLiteral(t) + ") THEN 1.0 ELSE 0.0 END)";
    }
    return "(CASE WHEN " + both + "ABS(date_diff('day', " + a + ", " + b + ")) <= " +
           std::to_string(static_cast<long long>(t)) + " THEN 1.0 ELSE 0.0 END)";
}

// Block key of a fuzzy rule without exact rules. Bands are DOUBLE so that no magnitude
// overflows, and a little wider than the tolerance so that rounding never puts a passing pair two
// bands apart. A zero tolerance blocks on the value itself: only equal values can pass.
struct BlockKey {
    std::string expression;
    // Column alias in the blocked stage; for a band, blocked_nb adds a shifted copy named with the
    // prefix _nb.
    std::string name;
    bool neighbours;  // bands: the pair may also lie in adjacent bands
};

constexpr double kBandSlack = 1.0 + 1e-9;

// Two values that pass must get the same key or, where neighbours is true, keys one apart. Keys
// only narrow the candidates; the pass test still decides. Any change to a formula here has to
// keep that promise, or matching pairs are silently never compared.
BlockKey blockKey(size_t i, const DuplicateFuzzyOptions& options) {
    const MethodKind kind = kindOf(options);
    const std::string v = valueColumn(kind, i);
    const double t = tolerance(options, kind);
    switch (kind) {
        case MethodKind::numericAbs:
            if (t <= 0) return {v, "_blk_n_" + idx(i), false};
            // With a tolerance of 10, the values 9 and 19 fall in bands 0 and 1, which are
            // adjacent, so the neighbour join still brings them together.
            return {"FLOOR((" + v + ") / " + sqlDecimalLiteral(t * kBandSlack) + ")", "_blk_n_" + idx(i), true};
        case MethodKind::numericPct:
            if (t <= 0) return {v, "_blk_n_" + idx(i), false};
            // Same-signed values within r of the larger one differ in logarithm by at most
            // -ln(1 - r); from r = 1 on, values of any size can pass, so all share one band.
            if (t >= 1) return {"CASE WHEN " + v + " IS NULL THEN NULL ELSE 0.0 END", "_blk_n_" + idx(i), false};
            // Bands on a logarithmic scale, so their width grows with the value. At 5 percent, 95
            // and 100 give about 88.8 and 89.8, hence bands 88 and 89. The 1e-12 floor keeps LN
            // away from zero, and ABS drops the sign, so values of opposite sign can share a band
            // and are left to the pass test.
            return {"FLOOR(LN(GREATEST(ABS(" + v + "), 1e-12)) / LN(" + sqlDecimalLiteral(kBandSlack / (1.0 - t)) + "))",
                    "_blk_n_" + idx(i), true};
        case MethodKind::date:
            if (t <= 0) return {v, "_blk_d_" + idx(i), false};
            // Counts days from a fixed origin in bands as wide as the tolerance. With 3 days,
            // 1970-01-03 is day 2 in band 0 and 1970-01-06 is day 5 in band 1. Day counts and
            // tolerance are whole numbers, so no slack is added.
            return {"FLOOR(date_diff('day', DATE '1970-01-01', " + v + ") / " + sqlDecimalLiteral(t) + ")",
                    "_blk_d_" + idx(i), true};
        case MethodKind::text:
            break;
    }
    // Without exact rules, texts meet only if their first four normalized characters agree:
    // 'smithson' and 'smithsen' share 'smit', whereas 'smith' and 'smyth' are not compared. NULL
    // and empty text share the key ''.
    return {"COALESCE(LEFT(COALESCE(" + v + ", ''), 4), '')", "_blk_s_" + idx(i), false};
}

std::string quotedJoin(const std::vector<DuplicateFieldRule>& rules) {
    std::string out;
    for (size_t i = 0; i < rules.size(); ++i) out += (i ? ", " : "") + sqlQuoteIdentifier(rules[i].field);
    return out;
}

// Unquoted names, meant for the comment lines; quotedJoin is the one for SQL clauses.
std::string plainJoin(const std::vector<DuplicateFieldRule>& rules, const std::string& separator) {
    std::vector<std::string> names;
    for (const auto& rule : rules) names.push_back(rule.field);
    return gentext::join(names, separator);
}

}  // namespace

// Wraps the expression step by step, so the first option applied ends up innermost. With all
// options on, ' Acme, Ltd. ' becomes 'Acme, Ltd.', then 'Acme Ltd', then 'Acme' and finally
// 'acme'. A NULL value stays NULL.
std::string normalizeDuplicateValueSql(const std::string& quotedField, const DuplicateFuzzyOptions& o) {
    std::string x = "CAST((" + quotedField + ") AS VARCHAR)";
    // Every replacement is global: each run of white space, every punctuation character.
    if (o.trimSpaces) x = "TRIM(" + x + ")";
    // Has to come before the punctuation step, which deletes everything but ASCII letters, digits
    // and the plain space: a tab between two words becomes a space here instead of vanishing and
    // joining them.
    if (o.ignoreRepeatedSpaces) x = "regexp_replace(" + x + ", '\\s+', ' ', 'g')";
    if (o.ignorePunctuation) x = "regexp_replace(" + x + ", '[^A-Za-z0-9 ]', '', 'g')";
    // Runs before LOWER, hence the (?i). The pattern is tied to the end of the text, so one suffix
    // goes: 'Acme Co Ltd' becomes 'Acme Co'. The optional comma and dots matter when punctuation
    // has been kept.
    if (o.ignoreCompanySuffixes) {
        x = "regexp_replace(" + x +
            ", '(?i)[,.]?\\s*\\b(ltd|limited|inc|incorporated|corp|corporation|company|co|llc|llp)\\.?\\s*$', '', 'g')";
    }
    if (o.ignoreCase) x = "LOWER(" + x + ")";
    // Trimmed a second time because removing punctuation or a suffix can leave a space at either
    // end.
    if (o.trimSpaces) x = "TRIM(" + x + ")";
    return x;
}

// Serves two stages: pair_scored compares two candidates, and scored compares a member with its
// group's reference. Both aliases must therefore expose the _fz_ value columns. Numeric and date
// scores fall in a straight line from 1.0 for equal values to 0.0 at the tolerance.
std::string fuzzyFieldScoreSql(const std::string& xAlias, const std::string& yAlias, size_t i,
                               const DuplicateFuzzyOptions& options) {
    const MethodKind kind = kindOf(options);
    const std::string x = xAlias + "." + valueColumn(kind, i);
    const std::string y = yAlias + "." + valueColumn(kind, i);
    const double t = tolerance(options, kind);
    const std::string nulls = "(CASE WHEN " + x + " IS NULL OR " + y + " IS NULL THEN 0.0 ";
    switch (kind) {
        case MethodKind::numericAbs: {
            // A zero tolerance would be the divisor below, so equality is scored instead.
            // Otherwise, with a tolerance of 10, a difference of 4 scores 0.6.
            if (t <= 0) return equalityScore(x, y);
            const std::string tt = sqlDecimalLiteral(t);
            return nulls + "WHEN ABS(" + x + " - " + y + ") <= " + tt + " THEN 1.0 - (ABS(" + x + " - " + y + ") / " +
                   tt + ") ELSE 0.0 END)";
        }
        case MethodKind::numericPct: {
            if (t <= 0) return equalityScore(x, y);
            const std::string r = sqlDecimalLiteral(t);
            const std::string larger = "GREATEST(ABS(" + x + "), ABS(" + y + "))";
            const std::string relative = "ABS(" + x + " - " + y + ") / " + larger;
            // The test for two zeros must stand before the ratio, which would divide by zero. At 5
            // percent, 98 and 100 differ by 0.02, which is 0.4 of the tolerance, and score 0.6.
            return nulls + "WHEN " + larger + " = 0 THEN 1.0 WHEN " + relative + " <= " + r + " THEN 1.0 - (" +
                   relative + " / " + r + ") ELSE 0.0 END)";
        }
        case MethodKind::date: {
            if (t <= 0) return equalityScore(x, y);
            const std::string d = std::to_string(static_cast<long long>(t));
            const std::string g = "ABS(date_diff('day', " + x + ", " + y + "))";
            // With 4 days allowed, a gap of one day scores 0.75.
            return nulls + "WHEN " + g + " <= " + d + " THEN 1.0 - (CAST(" + g + " AS DOUBLE) / " + d +
                   ") ELSE 0.0 END)";
        }
        case MethodKind::text:
            break;
    }
    // No NULL guard is needed: a NULL text gives NULL or 0.0, and neither reaches the threshold in
    // matching_pairs, which is at least 0.01.
    return similarityFromNormalized(x, y, DuplicateFuzzyMethod::normalize(options.method));
}

// Appends the stages as a chain of common table expressions, each reading the ones before it.
// Exact rules, when present, do the blocking alone; otherwise each fuzzy rule supplies a key. A
// pair must satisfy every rule of all three lists to become an edge between two records.
std::string buildFuzzyDuplicatesSql(const DuplicatesSqlPlan& plan) {
    std::string sql;
    const auto& exact = plan.exact;
    const auto& fuzzy = plan.fuzzy;
    const auto& noMatch = plan.noMatch;
    if (plan.highDetail) {
        sql += "-- QX Duplicates: Fuzzy matching (blocked pairwise + groups)\n";
        if (!exact.empty()) {
            sql += sqlCommentLine("Exact block on: " + plainJoin(exact, ", "));
        } else {
            bool text = false, numeric = false, date = false;
            for (const auto& rule : fuzzy) {
                MethodKind kind = kindOf(rule.fuzzyOrDefault());
                text |= kind == MethodKind::text;
                numeric |= kind == MethodKind::numericAbs || kind == MethodKind::numericPct;
                date |= kind == MethodKind::date;
            }
            std::vector<std::string> parts;
            if (text) parts.push_back("string prefix len=4");
            if (numeric) parts.push_back("numeric bands ±1 neighbor");
            if (date) parts.push_back("date-day bands ±1 neighbor");
            sql += "-- Fuzzy-only blocking: " + gentext::join(parts, "; ") + "\n";
        }
        sql += sqlCommentLine("Fuzzy on: " + plainJoin(fuzzy, ", "));
        if (!noMatch.empty()) sql += sqlCommentLine("No Match on: " + plainJoin(noMatch, ", "));
    }

    std::vector<BlockKey> keys;
    // With exact rules the list stays empty, so no neighbour stage is written and the join uses
    // _block.
    if (exact.empty()) {
        for (size_t i = 0; i < fuzzy.size(); ++i) keys.push_back(blockKey(i, fuzzy[i].fuzzyOrDefault()));
    }
    bool anyNeighbours = false;
    for (const auto& key : keys) anyNeighbours |= key.neighbours;

    // The output and input table names go in as given, unlike field names, so the plan must hold
    // them ready for use in SQL.
    sql += "CREATE OR REPLACE TABLE " + plan.outputTable + " AS\n";
    sql += "WITH RECURSIVE base AS (\n";
    sql += "  SELECT\n";
    // Stored row order numbers the records, so groups, references and scores repeat run to run.
    sql += "    row_number() OVER (ORDER BY t.rowid) AS _rid,\n";
    sql += "    t.*\n";
    sql += "  FROM " + plan.inputTable + " t\n";
    sql += "),\n";
    sql += "enriched AS (\n";
    sql += "  SELECT\n";
    sql += "    b.*\n";
    for (size_t i = 0; i < fuzzy.size(); ++i) {
        const DuplicateFuzzyOptions& o = fuzzy[i].fuzzyOrDefault();
        const std::string f = sqlQuoteIdentifier(fuzzy[i].field);
        const std::string n = idx(i);
        // Every rule gets all three typed columns, with the two it does not use set to NULL.
        // TRY_CAST turns a value that is no number or date into NULL, which passes no test,
        // instead of failing the whole statement.
        switch (kindOf(o)) {
            case MethodKind::numericAbs:
            case MethodKind::numericPct:
                sql += "    , TRY_CAST((" + f + ") AS DOUBLE) AS _fz_num_" + n + "\n";
                sql += "    , CAST(NULL AS DATE) AS _fz_date_" + n + "\n";
                sql += "    , CAST(NULL AS VARCHAR) AS _fz_norm_" + n + "\n";
                break;
            case MethodKind::date:
                sql += "    , TRY_CAST((" + f + ") AS DATE) AS _fz_date_" + n + "\n";
                sql += "    , CAST(NULL AS DOUBLE) AS _fz_num_" + n + "\n";
                sql += "    , CAST(NULL AS VARCHAR) AS _fz_norm_" + n + "\n";
                break;
            case MethodKind::text:
                sql += "    , " + normalizeDuplicateValueSql(f, o) + " AS _fz_norm_" + n + "\n";
                sql += "    , CAST(NULL AS DOUBLE) AS _fz_num_" + n + "\n";
                sql += "    , CAST(NULL AS DATE) AS _fz_date_" + n + "\n";
                break;
        }
    }
    sql += "  FROM base b\n";
    sql += "),\n";
    sql += "blocked AS (\n";
    sql += "  SELECT\n";
    sql += "    e.*\n";
    if (!exact.empty()) {
        // Ranking treats NULLs as peers, so records with NULL in the same exact field share a
        // block. This agrees with the IS NOT DISTINCT FROM tests further on.
        sql += "    , DENSE_RANK() OVER (ORDER BY " + quotedJoin(exact) + ") AS _block\n";
    } else {
        for (const auto& key : keys) sql += "    , " + key.expression + " AS " + key.name + "\n";
    }
    sql += "  FROM enriched e\n";
    sql += "),\n";
    if (anyNeighbours) {
        // Each record also stands in its neighbour bands, so that every candidate pair is found
        // by equality (a hash join) instead of a distance test over all pairs.
        sql += "blocked_nb AS (\n";
        sql += "  SELECT\n";
        sql += "    b.*\n";
        // Each banded key triples the copies of a record, so two of them make nine. A pair still
        // turns up at most once, because for a given record only one offset per key makes the
        // bands equal. The offset alias o and its number must match the CROSS JOIN below.
        for (size_t i = 0; i < keys.size(); ++i) {
            if (keys[i].neighbours) sql += "    , b." + keys[i].name + " + o" + idx(i) + ".d AS _nb" + keys[i].name + "\n";
        }
        sql += "  FROM blocked b\n";
        for (size_t i = 0; i < keys.size(); ++i) {
            if (keys[i].neighbours) sql += "  CROSS JOIN (VALUES (-1.0), (0.0), (1.0)) AS o" + idx(i) + "(d)\n";
        }
        sql += "),\n";
    }
    sql += "pair_scored AS (\n";
    sql += "  SELECT\n";
    sql += "    a._rid AS rid_a,\n";
    sql += "    b._rid AS rid_b\n";
    for (size_t i = 0; i < fuzzy.size(); ++i) {
        const DuplicateFuzzyOptions& o = fuzzy[i].fuzzyOrDefault();
        sql += "    , " + fuzzyFieldScoreSql("a", "b", i, o) + " AS _fz_" + idx(i) + "\n";
        // Text rules get no pass column, as their score is compared directly with the threshold;
        // matching_pairs must make the same distinction.
        if (kindOf(o) != MethodKind::text) sql += "    , " + passExpression(i, o) + " AS _fz_pass_" + idx(i) + "\n";
    }
    for (size_t i = 0; i < exact.size(); ++i) {
        const std::string f = sqlQuoteIdentifier(exact[i].field);
        sql += "    , CASE WHEN a." + f + " IS NOT DISTINCT FROM b." + f + " THEN 1.0 ELSE 0.0 END AS _ex_" + idx(i) + "\n";
    }
    for (size_t i = 0; i < noMatch.size(); ++i) {
        const std::string f = sqlQuoteIdentifier(noMatch[i].field);
        sql += "    , CASE WHEN a." + f + " IS DISTINCT FROM b." + f + " THEN 1.0 ELSE 0.0 END AS _nm_" + idx(i) + "\n";
    }
    sql += "  FROM blocked a\n";
    sql += std::string("  INNER JOIN ") + (anyNeighbours ? "blocked_nb" : "blocked") + " b\n";
    // Keeps each pair once and stops a record from pairing with itself.
    sql += "    ON a._rid < b._rid\n";
    if (!exact.empty()) {
        sql += "   AND a._block = b._block\n";
    } else {
        // All keys must agree at once. This loses no pair that the keys were built to keep, since
        // every fuzzy rule has to pass anyway.
        for (const auto& key : keys) {
            const std::string other = key.neighbours ? "b._nb" + key.name : "b." + key.name;
            sql += "   AND a." + key.name + " = " + other + "\n";
        }
    }
    sql += "),\n";
    std::vector<std::string> terms;
    for (size_t i = 0; i < fuzzy.size(); ++i) {
        const DuplicateFuzzyOptions& o = fuzzy[i].fuzzyOrDefault();
        if (kindOf(o) == MethodKind::text) {
            // The percentage is held between 1 and 100, so 85 becomes 0.85 and a setting of 0
            // still asks for 0.01.
            terms.push_back("_fz_" + idx(i) + " >= " +
                            sqlDecimalLiteral(static_cast<double>(std::clamp<std::int64_t>(o.minMatchPercent, 1, 100)) /
                                              100.0));
        } else {
            terms.push_back("_fz_pass_" + idx(i) + " = 1.0");
        }
    }
    // These fields must differ for the pair to count. A NULL against a value is different; two
    // NULLs are not.
    for (size_t i = 0; i < noMatch.size(); ++i) terms.push_back("_nm_" + idx(i) + " = 1.0");
    for (size_t i = 0; i < exact.size(); ++i) terms.push_back("_ex_" + idx(i) + " = 1.0");
    sql += "matching_pairs AS (\n";
    sql += "  SELECT *\n";
    sql += "  FROM pair_scored\n";
    sql += "  WHERE " + gentext::join(terms, " AND ") + "\n";
    sql += "),\n";
    // Each pair is stored in both directions so that the walk below can follow it from either end.
    sql += "pair_edges AS (\n";
    sql += "  SELECT rid_a AS n1, rid_b AS n2 FROM matching_pairs\n";
    sql += "  UNION ALL\n";
    sql += "  SELECT rid_b AS n1, rid_a AS n2 FROM matching_pairs\n";
    sql += "),\n";
    // Spreads the smallest record number through linked pairs. With pairs 1-2 and 2-5, record 5
    // starts with label 5, gets 2 from its neighbour and then 1, so all three form a group
    // although 1 and 5 never matched directly. UNION, not UNION ALL, is what ends the recursion: a
    // round that yields no new row stops it.
    sql += "components(node, component) AS (\n";
    sql += "  SELECT n1 AS node, n1 AS component FROM pair_edges\n";
    sql += "  UNION\n";
    sql += "  SELECT n2 AS node, n2 AS component FROM pair_edges\n";
    sql += "  UNION\n";
    sql += "  SELECT e.n2 AS node, LEAST(c.component, e.n1, e.n2)\n";
    sql += "  FROM components c\n";
    sql += "  INNER JOIN pair_edges e ON c.node = e.n1\n";
    sql += "),\n";
    // A record collects several labels during the walk; the smallest is the first record of its
    // group, which becomes the reference.
    sql += "component_of AS (\n";
    sql += "  SELECT node, MIN(component) AS component\n";
    sql += "  FROM components\n";
    sql += "  GROUP BY node\n";
    sql += "),\n";
    sql += "group_sizes AS (\n";
    sql += "  SELECT component, COUNT(*) AS _grp_cnt\n";
    sql += "  FROM component_of\n";
    sql += "  GROUP BY component\n";
    sql += "  HAVING COUNT(*) > 1\n";
    sql += "),\n";
    sql += "members AS (\n";
    sql += "  SELECT c.node AS _rid, c.component AS ref_rid\n";
    sql += "  FROM component_of c\n";
    sql += "  INNER JOIN group_sizes g ON c.component = g.component\n";
    sql += "),\n";
    // Scores are computed afresh against the reference, not taken from the matching pair. A member
    // linked through another record can therefore score below the threshold that admitted it.
    sql += "scored AS (\n";
    sql += "  SELECT\n";
    sql += "    mem._rid,\n";
    sql += "    m.ref_rid\n";
    for (size_t i = 0; i < fuzzy.size(); ++i) {
        sql += "    , " + fuzzyFieldScoreSql("mem", "ref", i, fuzzy[i].fuzzyOrDefault()) + " AS _fz_" + idx(i) + "\n";
    }
    for (size_t i = 0; i < exact.size(); ++i) {
        const std::string f = sqlQuoteIdentifier(exact[i].field);
        sql += "    , CASE WHEN mem." + f + " IS NOT DISTINCT FROM ref." + f + " THEN 1.0 ELSE 0.0 END AS _ex_" +
               idx(i) + "\n";
    }
    for (size_t i = 0; i < noMatch.size(); ++i) {
        const std::string f = sqlQuoteIdentifier(noMatch[i].field);
        sql += "    , CASE WHEN mem." + f + " IS DISTINCT FROM ref." + f + " THEN 1.0 ELSE 0.0 END AS _nm_" +
               idx(i) + "\n";
    }
    // The average below uses the aliases defined earlier in the same SELECT list, which DuckDB
    // allows, so these columns must be written before MatchScore.
    std::vector<std::string> sum;
    for (size_t i = 0; i < exact.size(); ++i) sum.push_back("_ex_" + idx(i));
    for (size_t i = 0; i < fuzzy.size(); ++i) sum.push_back("_fz_" + idx(i));
    for (size_t i = 0; i < noMatch.size(); ++i) sum.push_back("_nm_" + idx(i));
    // Plain average over all rules: an exact match of 1.0 and a fuzzy score of 0.9 give 95. The
    // reference is set to 100 directly, because compared with itself its no-match columns are 0.0
    // and would pull the average down.
    sql += "    , CASE WHEN mem._rid = m.ref_rid THEN 100.0 ELSE ROUND((" + gentext::join(sum, " + ") + ") / " +
           std::to_string(sum.size()) + " * 100.0, 2) END AS MatchScore\n";
    sql += "  FROM members m\n";
    // Joins blocked and not blocked_nb, whose repeated copies would multiply the output rows.
    sql += "  INNER JOIN blocked mem ON mem._rid = m._rid\n";
    sql += "  INNER JOIN blocked ref ON ref._rid = m.ref_rid\n";
    sql += ")\n";
    sql += "SELECT\n";
    // Groups are numbered from 1 in the order of their first records.
    sql += "  DENSE_RANK() OVER (ORDER BY s.ref_rid) AS DuplicateGroup,\n";
    sql += "  s.MatchScore\n";
    for (const std::string& column : plan.outputColumns) sql += "  , mem." + sqlQuoteIdentifier(column) + "\n";
    if (plan.includeFieldMatchScores) {
        // The rules are walked in their original order, while the score columns are numbered
        // within each list. The counters line the two up, so exact, fuzzy and noMatch must keep
        // the relative order of plan.rules. A type that is neither no_match nor fuzzy counts as
        // exact.
        size_t e = 0, z = 0, m = 0;
        for (const auto& rule : plan.rules) {
            const std::string type = DuplicateCompareType::normalize(rule.compareType);
            if (type == "no_match") {
                // The reference row is compared with itself, so it shows 'Same' here.
                sql += "  , CASE WHEN s._nm_" + idx(m++) + " = 1.0 THEN 'Different' ELSE 'Same' END AS " +
                       sqlQuoteIdentifier(rule.field + "_Result") + "\n";
            } else if (type == "fuzzy") {
                sql += "  , ROUND(s._fz_" + idx(z++) + " * 100.0, 2) AS " + sqlQuoteIdentifier(rule.field + "_Score") + "\n";
            } else {
                sql += "  , ROUND(s._ex_" + idx(e++) + " * 100.0, 2) AS " + sqlQuoteIdentifier(rule.field + "_Score") + "\n";
            }
        }
    }
    sql += "FROM scored s\n";
    sql += "INNER JOIN blocked mem ON mem._rid = s._rid\n";
    // The reference leads its group: no score exceeds its 100, and it has the lowest record number
    // if another member ties.
    sql += "ORDER BY DuplicateGroup, s.MatchScore DESC, s._rid;\n";
    return sql;
}

}  // namespace fernhollow
