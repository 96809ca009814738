// Duplicates, exact and fuzzy: the generated statement run on fixtures, groups checked against
// hand-made expectations and against an independent all-pairs computation.
#include "core/sql_generators/duplicates_fuzzy_sql.h"

#include "analytic_flow.h"
#include "analytic_test_db.h"

#include <gtest/gtest.h>

#include <map>
#include <numeric>

namespace fernhollow {
namespace {

using testing::AnalyticTestDb;
using testing::OneStepFlow;
using testing::TextRows;

// Joins the four parts of the configuration with bars: key fields, other output fields, the fixed
// DR mark and a JSON object. Field lists are separated by commas. rulesJson is inserted as it
// stands, so it has to be a valid JSON array.
std::string rulesConfig(const std::string& keys, const std::string& others, const std::string& rulesJson,
                        bool scores = false) {
    return keys + "|" + others + "|DR|{\"rules\":" + rulesJson +
           ",\"includeFieldMatchScores\":" + (scores ? "true" : "false") + "}";
}

struct DuplicatesCase {
    std::string name;
    std::string fixture;  // creates table "ledger"
    std::string config;
    std::string query;    // over the output table Task002
    TextRows expected;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const DuplicatesCase& c, std::ostream* os) { *os << c.name; }

class DuplicatesRows : public ::testing::TestWithParam<DuplicatesCase> {};

// Both comment levels run against the same database. The fixture is created once, and the second
// statement has to replace the table of the first and give identical rows.
TEST_P(DuplicatesRows, ProduceTheExpectedGroups) {
    const DuplicatesCase& c = GetParam();
    AnalyticTestDb db;
    db.run(c.fixture);
    OneStepFlow flow("ledger", TaskType::duplicates, c.config);
    for (const std::string level : {"high", "low"}) {
        const std::string sql = flow.sql(level);
        db.run(sql);
        EXPECT_EQ(db.rows(c.query), c.expected) << c.name << " at " << level << "\n" << sql;
    }
}

// B splits the rows into p (1 to 4), q (5 to 7) and r, which has one row and so never forms a
// group. Rows 3 and 4 have no A: the older key list skips them although they agree on everything
// else. Row 6 has no C, which on its own does not count as a different value from c4.
const char* kAbc =
    "CREATE TABLE ledger AS SELECT * FROM (VALUES (1, 'x', 'p', 'c1'), (2, 'x', 'p', 'c2'), (3, NULL, 'p', 'c3'),"
    "(4, NULL, 'p', 'c3'), (5, 'y', 'q', 'c4'), (6, 'y', 'q', NULL), (7, 'y', 'q', 'c4'), (8, 'z', 'r', 'c5')) "
    "v(Id, A, B, C);";

// Rows 1 and 2, 3 and 4, and 5 and 6 are spelling variants of one name each, and Zeta stands
// alone. The amounts and dates pair the rows differently, 4 with 5 and 5 with 7 for example, so a
// rule applied to the wrong field gives visibly wrong groups.
const char* kVendors =
    "CREATE TABLE ledger AS SELECT * FROM (VALUES "
    "(1, 'Acme Trading Ltd', 10.0, DATE '2024-01-01'),"
    "(2, 'ACME  trading, LTD.', 10.9, DATE '2024-01-03'),"
    "(3, 'Bolt Supplies', 500.0, DATE '2024-02-01'),"
    "(4, 'Bolt Supplies Inc', 12000000000.0, DATE '2024-02-09'),"
    "(5, 'Core Metals', 12000000000.0, DATE '2024-03-01'),"
    "(6, 'Core Metal', 100.0, NULL),"
    "(7, 'Zeta', 50.0, DATE '2024-03-02')"
    ") v(Id, Vendor, Amount, InvDate);";

// Scores fall off linearly up to the tolerance. With 7 days, rows 1 and 2 are 2 days apart, so the
// score is 1 - 2/7 = 71.43; rows 5 and 7 are 1 day apart, giving 85.71; rows 3 and 4 are 8 days
// apart and do not match. For names, "core metals" and "core metal" share 10 letters: Jaro is
// (10/11 + 1 + 1) / 3 = 0.9697, and the common four-letter prefix lifts it to 0.9818, hence 98.18.
INSTANTIATE_TEST_SUITE_P(
    Cases, DuplicatesRows,
    ::testing::Values(
        DuplicatesCase{"EmptyConfigurationCopies", kAbc, "", "SELECT COUNT(*) FROM Task002", {{"8"}}},
        DuplicatesCase{"LegacyKeysSkipNullKeys", kAbc, "A,B|C,Id", "SELECT * FROM Task002",
                       {{"x", "p", "c1", "1"}, {"x", "p", "c2", "2"}, {"y", "q", "c4", "5"}, {"y", "q", "NULL", "6"},
                        {"y", "q", "c4", "7"}}},
        DuplicatesCase{"OnlyNoMatchRulesGiveAnEmptyTable", kAbc,
                       rulesConfig("C", "", R"([{"field":"C","compareType":"different"}])"),
                       "SELECT COUNT(*), (SELECT COUNT(*) FROM (DESCRIBE Task002)) FROM Task002", {{"0", "4"}}},
        // Partition (x,p) holds c1,c2; (NULL,p) holds only c3 twice; (y,q) holds c4 and NULL only.
        DuplicatesCase{"ExactWithNoMatch", kAbc,
                       rulesConfig("A,B,C", "Id",
                                   R"([{"field":"A","compareType":"exact"},{"field":"B","compareType":"exact"},)"
                                   R"({"field":"C","compareType":"no_match"}])",
                                   true),
                       "SELECT * FROM Task002",
                       {{"1", "100.0", "x", "p", "c1", "1", "100.0", "100.0", "Different"},
                        {"1", "100.0", "x", "p", "c2", "2", "100.0", "100.0", "Different"}}},
        DuplicatesCase{"ExactGroupsNumberedInKeyOrderNullsTogether", kAbc,
                       rulesConfig("B", "Id", R"([{"field":"B","compareType":"exact"}])"),
                       "SELECT DuplicateGroup, B, Id FROM Task002 ORDER BY DuplicateGroup, Id",
                       {{"1", "p", "1"}, {"1", "p", "2"}, {"1", "p", "3"}, {"1", "p", "4"}, {"2", "q", "5"},
                        {"2", "q", "6"}, {"2", "q", "7"}}},
        // One numeric rule: 10.0 and 10.9 lie within 1.0; the member scores 1 - 0.9 / 1.0.
        DuplicatesCase{"NumericWithinAbsolute", kVendors,
                       rulesConfig("Amount", "Id",
                                   R"([{"field":"Amount","compareType":"fuzzy","fuzzy":{"method":"abs","withinAbs":1.0}}])"),
                       "SELECT DuplicateGroup, MatchScore, Id FROM Task002",
                       {{"1", "100.0", "1"}, {"1", "10.0", "2"}, {"2", "100.0", "4"}, {"2", "100.0", "5"}}},
        // Zero tolerance on values far beyond BIGINT band range: equal values group, no error.
        DuplicatesCase{"NumericZeroToleranceLargeValues", kVendors,
                       rulesConfig("Amount", "Id",
                                   R"([{"field":"Amount","compareType":"fuzzy","fuzzy":{"method":"abs","withinAbs":0}}])"),
                       "SELECT DuplicateGroup, MatchScore, Id FROM Task002", {{"1", "100.0", "4"}, {"1", "100.0", "5"}}},
        // 100 and 50 are within 50 % of the larger value; logarithmic bands must not split them.
        DuplicatesCase{"NumericPercentHalf", kVendors,
                       rulesConfig("Amount", "Id",
                                   R"([{"field":"Amount","compareType":"fuzzy","fuzzy":{"method":"percent","withinPercent":50}}])"),
                       "SELECT DuplicateGroup, Id FROM Task002 ORDER BY DuplicateGroup, Id",
                       {{"1", "1"}, {"1", "2"}, {"2", "4"}, {"2", "5"}, {"3", "6"}, {"3", "7"}}},
        DuplicatesCase{"DateWithinDays", kVendors,
                       rulesConfig("InvDate", "Id",
                                   R"([{"field":"InvDate","compareType":"fuzzy","fuzzy":{"method":"days","withinDays":7}}])",
                                   true),
                       "SELECT DuplicateGroup, MatchScore, Id, InvDate_Score FROM Task002",
                       {{"1", "100.0", "1", "100.0"}, {"1", "71.43", "2", "71.43"}, {"2", "100.0", "5", "100.0"},
                        {"2", "85.71", "7", "85.71"}}},
        // Punctuation, repeated blanks and the trailing suffix are all removed before comparing.
        DuplicatesCase{"NameWithCompanySuffixes", kVendors,
                       rulesConfig("Vendor", "Id",
                                   R"([{"field":"Vendor","compareType":"fuzzy","fuzzy":{"minMatchPercent":95,"ignoreCompanySuffixes":true}}])",
                                   true),
                       "SELECT DuplicateGroup, MatchScore, Id, Vendor_Score FROM Task002",
                       {{"1", "100.0", "1", "100.0"}, {"1", "100.0", "2", "100.0"}, {"2", "100.0", "3", "100.0"},
                        {"2", "100.0", "4", "100.0"}, {"3", "100.0", "5", "100.0"}, {"3", "98.18", "6", "98.18"}}}));

// The normalisation is an SQL expression, so it is checked by running it on a literal. The inputs
// hold several marks or runs of blanks because a replacement that stopped at the first hit would
// pass on simpler ones.
TEST(DuplicatesNormalisation, ReplacementsAreGlobal) {
    struct Case {
        DuplicateFuzzyOptions options;
        std::string input;
        std::string expected;
    };
    // Everything but the punctuation step is switched off, so outer blanks and capitals must come
    // through unchanged.
    DuplicateFuzzyOptions punctuationOnly = DuplicateFuzzyOptions::defaults().copyWith(
        {.ignoreCase = false, .trimSpaces = false, .ignoreRepeatedSpaces = false});
    DuplicateFuzzyOptions all = DuplicateFuzzyOptions::defaults().copyWith({.ignoreCompanySuffixes = true});
    // Removed marks leave no blank behind, so "x-y" becomes "xy". A tab counts as part of a run of
    // blanks. With the default options "co" stays, since suffix removal is off. With it on, the
    // comma and full stop have to go before "ltd" can be seen as the ending, and only the ending
    // is cut: "Co Op Company" keeps its first word.
    const Case cases[] = {
        {punctuationOnly, "A.B.C", "ABC"},
        {punctuationOnly, "  x-y, z!  ", "  xy z  "},
        {DuplicateFuzzyOptions::defaults(), "  Acme   Trading \t Co  ", "acme trading co"},
        {all, "Acme Trading, Ltd.", "acme trading"},
        {all, "Co Op Company", "co op"},
    };
    AnalyticTestDb db;
    for (const auto& c : cases) {
        // The input is placed between single quotes as it is, so a case containing an apostrophe
        // would break the statement.
        TextRows rows = db.rows("SELECT " + normalizeDuplicateValueSql("v", c.options) + " FROM (SELECT '" + c.input +
                                "' AS v)");
        EXPECT_EQ(rows[0][0], c.expected) << c.input;
    }
}

// Union-find over the matching pairs of an all-pairs query: the reference grouping.
std::map<long, long> referenceComponents(const TextRows& pairs) {
    // Maps each record to its parent, with a root pointing to itself. Records enter the map when a
    // pair first mentions them, so those without a match never appear in the result.
    std::map<long, long> parent;
    // Adds an unknown record as its own root, then follows the parents and shortens the path on
    // the way back. It calls itself, which is why it is a std::function and not a plain auto
    // lambda.
    std::function<long(long)> find = [&](long x) {
        if (!parent.count(x)) parent[x] = x;
        return parent[x] == x ? x : parent[x] = find(parent[x]);
    };
    for (const auto& pair : pairs) {
        long a = find(std::stol(pair[0]));
        long b = find(std::stol(pair[1]));
        // The smaller number becomes the root, so a component is always named after its lowest
        // record. The scores are later computed against that record, so this choice is part of the
        // expected result.
        if (a != b) parent[std::max(a, b)] = std::min(a, b);
    }
    std::map<long, long> component;
    // A stored parent need not be the root yet: the pairs (2,3) and then (1,2) leave 3 pointing to
    // 2, and find resolves it to 1. Calling find while looping is allowed here because these keys
    // exist, so it changes values but inserts nothing.
    for (auto& [node, _] : parent) component[node] = find(node);
    return component;
}

// Compares the generated statement with a slower computation that looks at all pairs and groups
// them in C++. Pairing, grouping, numbering and scoring are done separately on the two sides.
TEST(FuzzyDuplicates, GroupsAndScoresMatchAnAllPairsComputation) {
    // Ids run from 0 to 399 and come in blocks of five spellings. i // 5 % 40 maps 80 blocks to 40
    // numbers, so ids 0 and 200 are both 'Vendor 0' and exact repeats are mixed in with the
    // variants.
    AnalyticTestDb db;
    // Synthetic vendor names: families of spelling variants, some linked only through a middle variant.
    db.run("CREATE TABLE ledger AS SELECT i AS Id, "
           "CASE i % 5 WHEN 0 THEN 'Vendor ' || (i // 5 % 40) WHEN 1 THEN 'Vendor  ' || (i // 5 % 40) || ' Ltd' "
           "WHEN 2 THEN 'Vendr ' || (i // 5 % 40) WHEN 3 THEN 'Vendor-' || (i // 5 % 40) || 'x' "
           "ELSE 'Other ' || i END AS Name FROM range(400) r(i);");
    const std::string rules =
        R"([{"field":"Name","compareType":"fuzzy","fuzzy":{"minMatchPercent":93,"ignoreCompanySuffixes":true}}])";
    OneStepFlow flow("ledger", TaskType::duplicates, rulesConfig("Name", "Id", rules));
    db.run(flow.sql());

    // Reference: every pair, same normalised prefix, similarity at the threshold.
    DuplicateFuzzyOptions options = DuplicateFuzzyOptions::fromJson(nlohmann::ordered_json::parse(rules)[0]["fuzzy"]);
    // The reference uses the same normalisation expression as the generator, so an error in it
    // would not show up here; the normalisation test covers that part.
    const std::string norm = normalizeDuplicateValueSql("Name", options);
    // rid counts from 1 in row order while Id starts at 0, so Id is rid - 1. The expected rows
    // below depend on this.
    db.run("CREATE TABLE normed AS SELECT row_number() OVER (ORDER BY rowid) AS rid, Id, " + norm + " AS n FROM ledger;");
    // a.rid < b.rid takes each pair once and leaves out a row paired with itself. Names that
    // differ in their first four characters are not compared, however similar they are. The 0.93
    // has to stay equal to minMatchPercent in the rules.
    TextRows pairs = db.rows("SELECT a.rid, b.rid FROM normed a JOIN normed b ON a.rid < b.rid "
                             "WHERE LEFT(a.n, 4) = LEFT(b.n, 4) AND jaro_winkler_similarity(a.n, b.n) >= 0.93");
    // Without matching pairs both sides would be empty and the comparison would pass without
    // testing anything.
    ASSERT_FALSE(pairs.empty());
    std::map<long, long> component = referenceComponents(pairs);
    std::map<long, int> sizes;
    for (auto& [node, ref] : component) ++sizes[ref];
    TextRows expected;
    std::map<long, int> groupNumber;
    // The right side of an assignment is evaluated first, so size() does not yet count the new key
    // and the numbers start at 1. sizes is ordered by its key, so groups are numbered by their
    // lowest record.
    for (auto& [ref, size] : sizes) groupNumber[ref] = static_cast<int>(groupNumber.size()) + 1;
    for (auto& [node, ref] : component) {
        // The reference record of a group scores 100. The others are scored against it and not
        // against their nearest neighbour, so a record linked through a middle variant can score
        // below the 93 threshold.
        std::string score = "100.0";
        if (node != ref) {
            // The database does the rounding and the conversion to text, so both sides are
            // formatted alike and can be compared as strings.
            score = db.rows("SELECT ROUND(jaro_winkler_similarity(a.n, b.n) * 100.0, 2) FROM normed a, normed b "
                            "WHERE a.rid = " + std::to_string(node) + " AND b.rid = " + std::to_string(ref))[0][0];
        }
        expected.push_back({std::to_string(groupNumber[ref]), std::to_string(node - 1), score});
    }
    EXPECT_EQ(db.rows("SELECT DuplicateGroup, Id, MatchScore FROM Task002 ORDER BY DuplicateGroup, Id"),
              [&] {
                  // The cells are text, and sorted as text "10" would come before "9". Comparing
                  // them as numbers gives the order of the ORDER BY in the query.
                  std::sort(expected.begin(), expected.end(), [](const auto& x, const auto& y) {
                      return std::stoi(x[0]) != std::stoi(y[0]) ? std::stoi(x[0]) < std::stoi(y[0])
                                                                : std::stoi(x[1]) < std::stoi(y[1]);
                  });
                  return expected;
              }());
}

// Matching is transitive through the chain, but scoring is not. A group can therefore hold a
// record that would not match its reference directly.
TEST(FuzzyDuplicates, ChainJoinsThreeRecordsAndScoresAgainstTheReference) {
    AnalyticTestDb db;
    db.run("CREATE TABLE ledger AS SELECT * FROM (VALUES (1, 10.0, 'A'), (2, 10.8, 'B'), (3, 11.6, 'C')) v(Id, Amount, Tag);");
    OneStepFlow flow("ledger", TaskType::duplicates,
                     rulesConfig("Amount,Tag", "Id",
                                 R"([{"field":"Amount","compareType":"fuzzy","fuzzy":{"method":"abs","withinAbs":1.0}},)"
                                 R"({"field":"Tag","compareType":"no_match"}])",
                                 true));
    db.run(flow.sql());
    // A-B and B-C pass, A-C (1.6 apart) does not: C scores against A: (0.0 + 1.0) / 2.
    EXPECT_EQ(db.rows("SELECT DuplicateGroup, MatchScore, Id, Amount_Score, Tag_Result FROM Task002"),
              (TextRows{{"1", "100.0", "1", "100.0", "Same"}, {"1", "60.0", "2", "20.0", "Different"},
                        {"1", "50.0", "3", "0.0", "Different"}}));
}

// Two rows hold the same text, so a comparison as strings would group them. A numeric method needs
// numbers: values that cannot be converted match nothing, not even their equals, and the statement
// still runs without an error.
TEST(FuzzyDuplicates, TextInANumericFieldMatchesNothing) {
    AnalyticTestDb db;
    db.run("CREATE TABLE ledger AS SELECT * FROM (VALUES ('a'), ('a'), ('b')) v(Amount);");
    OneStepFlow flow("ledger", TaskType::duplicates,
                     rulesConfig("Amount", "", R"([{"field":"Amount","compareType":"fuzzy","fuzzy":{"method":"abs"}}])"));
    db.run(flow.sql());
    EXPECT_EQ(db.rows("SELECT COUNT(*) FROM Task002"), (TextRows{{"0"}}));
    // The empty result keeps its full set of columns, so later steps can still refer to them.
    // Field scores were not asked for, so there is no score column for Amount.
    EXPECT_EQ(db.columns("SELECT * FROM Task002"), (std::vector<std::string>{"DuplicateGroup", "MatchScore", "Amount"}));
}

}  // namespace
}  // namespace fernhollow
