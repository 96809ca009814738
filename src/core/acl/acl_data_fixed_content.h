#pragma once

#include <cstdint>
#include <fstream>
#include <string>
#include <string_view>

namespace fernhollow {

// A stretch of a fixed-record data file (the whole file, or the bytes of a range of records),
// read in chunks as the parse moves forward; bytes behind the parse are let go.
class AclFixedContent {
public:
    // `length` bytes from byte `start` of the open file.
    AclFixedContent(std::ifstream& in, int64_t start, int64_t length);

    int64_t length() const { return length_; }
    // Bytes [from, to) of the stretch; 0 <= from <= to <= length, and from not before the last
    // release. Throws FernhollowException when the file ends early or can't be read.
    std::string_view slice(int64_t from, int64_t to);
    // Nothing before `offset` will be asked for again.
    void release(int64_t offset);

private:
    void loadUpTo(int64_t to);

    std::ifstream& in_;
    int64_t length_;
    int64_t bufferStart_ = 0;  // offset of buffer_[0] in the stretch
    std::string buffer_;
};

}  // namespace fernhollow
