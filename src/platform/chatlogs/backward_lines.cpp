#include "backward_lines.hpp"

#include <algorithm>
#include <utility>

namespace vigilor::chatlogs {
namespace {

bool is_lf(std::string_view b, std::size_t i) { return b[i] == '\n' && b[i + 1] == '\0'; }

}  // namespace

BackwardLines::BackwardLines(ReadAt read, std::uint64_t begin, std::uint64_t end, std::size_t max_line,
                             std::function<bool()> cancelled, std::size_t chunk)
    : read_(std::move(read)), begin_(begin), max_line_(max_line), cancelled_(std::move(cancelled)),
      chunk_size_(std::max<std::size_t>(chunk & ~std::size_t{1}, 2)), pos_(end < begin ? begin : end) {}

std::optional<std::string_view> BackwardLines::next() {
    while (end_ == End::Open) {
        if (tail_ && unread_ >= 2) {
            // data_[unread_ - 2, unread_) is the line feed of the line to hand out; its start is
            // after the line feed before it, or at the beginning.
            const std::size_t to = unread_ - 2;
            for (std::size_t k = to; k >= 2;) {
                k -= 2;
                if (is_lf(data_, k)) {
                    unread_ = k + 2;
                    return std::string_view(data_).substr(k + 2, to - (k + 2));
                }
            }
            if (pos_ == begin_) {
                unread_ = 0;
                return std::string_view(data_).substr(0, to);
            }
        }
        if (!read_chunk()) break;
    }
    return std::nullopt;
}

// The chunk before what was read, joined to the part not handed out yet (the start of a line).
bool BackwardLines::read_chunk() {
    if (pos_ <= begin_) {
        if (!tail_) {  // not one line end: all of it is a line still being written
            tail_ = data_.substr(0, unread_);
            unread_ = 0;
        }
        end_ = End::Beginning;
        return false;
    }
    if (unread_ > max_line_ + chunk_size_) {
        end_ = End::EndlessLine;
        return false;
    }
    if (cancelled_ && cancelled_()) {
        end_ = End::Stopped;
        return false;
    }
    const std::uint64_t from = pos_ - begin_ > chunk_size_ ? ((pos_ - chunk_size_) & ~std::uint64_t{1}) : begin_;
    const auto size = static_cast<std::size_t>(pos_ - from);
    if (auto problem = read_(from, size, chunk_)) {
        problem_ = std::move(problem);
        end_ = End::Unreadable;
        return false;
    }
    if (chunk_.size() != size) {  // the file was cut under us: what was read stands
        end_ = End::CutShort;
        return false;
    }
    pos_ = from;
    chunk_.append(data_, 0, unread_);
    std::swap(data_, chunk_);
    unread_ = data_.size();
    if (!tail_) find_tail();
    return true;
}

// The bytes after the last line feed, once a chunk holds one.
void BackwardLines::find_tail() {
    std::size_t e = data_.size() & ~std::size_t{1};
    while (e >= 2 && !is_lf(data_, e - 2)) e -= 2;
    if (e < 2) return;  // no line end yet: all of it goes on with the next chunk
    tail_ = data_.substr(e);
    unread_ = e;
}

}  // namespace vigilor::chatlogs
