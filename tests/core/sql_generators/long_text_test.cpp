#include <gtest/gtest.h>

#include <string>

#include "core/models/join_table_config.h"
#include "core/sql_generators/define_field_generator.h"
#include "core/sql_generators/join_table_generator.h"
#include "core/sql_generators/parquet_import_sql.h"
#include "core/sql_generators/sample_sql.h"

namespace fernhollow {
namespace {

// Configuration texts, formulas and file schemas of any length are read by plain scans or
// PCRE2, never by a recursive regex that runs out of stack on a long run of one character.
TEST(LongOutsideText, IsReadWithoutExhaustingTheStack) {
    const std::string digits(300000, '9');
    const std::string blanks(300000, ' ');
    const std::string word(300000, 'x');
    EXPECT_EQ(sampleIntSqlExpr("+" + digits), digits);
    EXPECT_EQ(sampleIntSqlExpr("{{" + word + "}}"), "{{" + word + "}}");
    EXPECT_EQ(sampleIntSqlExpr("{{a}} + {{b}}"), "({{a}} + {{b}})");
    EXPECT_EQ(parquetDecimalsFromDuckDbType("DECIMAL(" + blanks + "18," + blanks + "4)"), 4);
    EXPECT_EQ(withoutJoinSidePrefixes("Primary.a + s.b + " + word), "a + b + " + word);
    EXPECT_EQ(qualifyJoinSideExpression("p." + word, "p", {}), "p.\"" + word + "\"");
    EXPECT_EQ(qualifyJoinSideExpression("Amount+Amount2 * " + word, "s", {"Amount", word}),
              "s.\"Amount\"+Amount2 * s.\"" + word + "\"");
    EXPECT_EQ(convertDefineFieldValueToSql("upper(" + word + ")", {}), "UPPER(" + word + ")");
    EXPECT_EQ(convertDefineFieldConditionToSql("a and " + word, {}), "a AND " + word);
}

}  // namespace
}  // namespace fernhollow
