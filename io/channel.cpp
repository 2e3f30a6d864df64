/*
 * Moves whole text lines through a raw stream pointer, set either to a file the channel owns or to
 * a caller's stream, which must outlive its use here. Opening or attaching first closes the
 * previous target, even when the new file then fails to open. A deferred path becomes an open file
 * at the first line written.
 */
#include "io/channel.h"

#include <istream>
#include <ostream>

namespace quorvel {

bool OutChannel::open(const std::string& path) {
    close();
    auto f = std::make_unique<std::ofstream>(path, std::ios::out | std::ios::trunc);
    if (!*f) return false;
    owned_ = std::move(f);
    os_ = owned_.get();
    return true;
}

void OutChannel::open_on_first_write(const std::string& path) {
    close();
    deferred_ = path;
}

void OutChannel::attach(std::ostream& os) {
    close();
    os_ = &os;
}

void OutChannel::line(std::string_view text) {
    if (os_ == nullptr && !deferred_.empty()) {
        // open() runs close(), which empties deferred_, so the path is copied out first.
        const std::string path = deferred_;
        deferred_.clear();
        if (!open(path)) throw std::runtime_error("cannot write the file " + path);
    }
    if (os_ == nullptr) return;
    os_->write(text.data(), static_cast<std::streamsize>(text.size()));
    os_->put('\n');
    // Neither close() nor open() resets the count, so a caller can compare it before and after a
    // call to see whether anything was printed.
    ++lines_;
}

void OutChannel::flush() {
    if (os_ != nullptr) os_->flush();
}

void OutChannel::close() {
    flush();
    if (owned_) owned_->close();
    owned_.reset();
    os_ = nullptr;
    deferred_.clear();
}

bool InChannel::open(const std::string& path, const std::string& name) {
    close();
    auto f = std::make_unique<std::ifstream>(path, std::ios::in);
    if (!*f) return false;
    owned_ = std::move(f);
    is_ = owned_.get();
    name_ = name;
    recno_ = 0;
    return true;
}

void InChannel::attach(std::istream& is, const std::string& name) {
    close();
    is_ = &is;
    name_ = name;
    recno_ = 0;
}

Record InChannel::next() {
    std::string text;
    // The count rises only after a successful read, so the record that failed is recno_ + 1.
    if (is_ == nullptr || !std::getline(*is_, text))
        throw ReadError(name_, recno_ + 1, 0, 0, "", "end of file: the record is missing");
    ++recno_;
    // Files written on other systems may end their lines with a carriage return.
    if (!text.empty() && text.back() == '\r') text.pop_back();
    return Record(std::move(text), name_, recno_);
}

bool InChannel::at_end() {
    if (is_ == nullptr) return true;
    return is_->peek() == std::char_traits<char>::eof();
}

void InChannel::close() {
    if (owned_) owned_->close();
    owned_.reset();
    is_ = nullptr;
}

}  // namespace quorvel
