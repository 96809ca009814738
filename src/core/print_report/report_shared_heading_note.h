#pragma once

#include <string>

#include "core/print_report/report_reader_controller.h"

namespace fernhollow {

// What a reading of several heading levels under one heading type does unsaid: header (or
// footer) fields that take the nearest line of their type whatever its test, in a report where
// lines of two of the type's tests stand one after another before the rows, take every field
// from the line nearer the rows, the other's text reaching none. One sentence per such type,
// naming its fields and the first such pair of lines; empty when there is none (one test of the
// type, fields tied to their own tests, or no such lines).
std::string sharedHeadingFieldsNote(const ReportReaderController& controller);

}  // namespace fernhollow
