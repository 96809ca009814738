/*
 * Serves a forward-moving window over part of a file. slice() loads what it lacks through
 * loadUpTo(), and release() drops the bytes behind the caller. The stream is borrowed and read on
 * from where the last load ended, so nothing else may move it meanwhile.
 */
#include "core/acl/acl_data_fixed_content.h"

#include <algorithm>

#include "core/utils/fernhollow_exception.h"

namespace fernhollow {
namespace {

constexpr int64_t kChunkBytes = 1 << 20;

}  // namespace

AclFixedContent::AclFixedContent(std::ifstream& in, int64_t start, int64_t length) : in_(in), length_(length) {
    in_.seekg(start);
    if (!in_) throw FernhollowException("Cannot seek to byte " + std::to_string(start) + " of the data file");
}

void AclFixedContent::loadUpTo(int64_t to) {
    const int64_t loadedEnd = bufferStart_ + static_cast<int64_t>(buffer_.size());
    if (to <= loadedEnd) return;
    // At least a chunk, but no more than the stretch has left, so a short read means missing
    // bytes.
    const int64_t want = std::min(length_ - loadedEnd, std::max(kChunkBytes, to - loadedEnd));
    const size_t old = buffer_.size();
    buffer_.resize(old + static_cast<size_t>(want));
    in_.read(buffer_.data() + old, want);
    if (in_.gcount() != want) throw FernhollowException("The data file ended before byte " + std::to_string(to));
}

// The view points into buffer_; a later slice() or release() may invalidate it.
std::string_view AclFixedContent::slice(int64_t from, int64_t to) {
    if (from < bufferStart_ || to > length_ || from > to) {
        throw FernhollowException("Bytes " + std::to_string(from) + " to " + std::to_string(to) +
                                  " lie outside the data read");
    }
    loadUpTo(to);
    return std::string_view(buffer_).substr(static_cast<size_t>(from - bufferStart_), static_cast<size_t>(to - from));
}

void AclFixedContent::release(int64_t offset) {
    // Dropping in whole chunks keeps the erase cost linear in the file size.
    if (offset - bufferStart_ < kChunkBytes) return;
    // Capped at the loaded bytes, which keeps the window's end equal to the stream's position.
    const int64_t drop = std::min(offset - bufferStart_, static_cast<int64_t>(buffer_.size()));
    buffer_.erase(0, static_cast<size_t>(drop));
    bufferStart_ += drop;
}

}  // namespace fernhollow
