#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/acl/acl_data_record.h"
#include "core/records/acl_field.h"

namespace fernhollow {

class DuckDbManager;

// Appends decoded ACL records to a table of the open project whose columns follow the fields
// (BIGINT, DOUBLE or VARCHAR, see aclImportColumnType), through DuckDB's appender a data chunk
// at a time. The rows join the connection's open transaction, if any. Holds the gateway's
// statement lock for its whole life.
//
// Values are stored as the column's type reads them: a real in a BIGINT column rounded half away
// from zero, a number in a VARCHAR column as its shortest decimal text, a date-time there as
// "YYYY-MM-DD HH:MM:SS[.fff]" (milliseconds, trailing zeros dropped), texts without NUL
// characters. A missing field, a non-finite real and a blank text in a number column are NULL;
// a value the column cannot hold (a text that is no number, a date-time in a number column, a
// real beyond BIGINT) fails with a message naming the field.
class AclRecordAppender {
public:
    AclRecordAppender(DuckDbManager& manager, const std::string& tableName, std::vector<AclField> fields);
    ~AclRecordAppender();
    AclRecordAppender(const AclRecordAppender&) = delete;
    AclRecordAppender& operator=(const AclRecordAppender&) = delete;

    void append(const AclDataRecord& record);
    // Writes what is pending and closes the appender; append may not follow.
    void close();

    // The text a VARCHAR column stores for a date-time.
    static std::string dateTimeText(const AclDateTime& value);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace fernhollow
