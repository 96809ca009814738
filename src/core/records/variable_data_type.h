#pragma once

// The data types a task scalar variable can have, as stored in TaskScalarVariable::dataType.
namespace fernhollow::variable_data_type {

inline constexpr const char* kText = "Text";
inline constexpr const char* kInteger = "Integer";
inline constexpr const char* kDecimal = "Decimal";
inline constexpr const char* kLogical = "Logical";
inline constexpr const char* kDate = "Date";
inline constexpr const char* kDateTime = "DateTime";

}  // namespace fernhollow::variable_data_type
