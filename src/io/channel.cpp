/*
 * Reads length-limited lines into numbered records, and writes lines to an output that remembers
 * its first failure. On input, next() takes the run-wise reader when scan_ is set and the
 * character-wise one for an attached stream, then turns the LineRead result into a Record or a
 * ReadError. On output, reserve() opens the target, start() truncates it and hands it to file_,
 * line() fills that buffer, and close() commits or discards the target. failure_ links these
 * steps: once it is set, no more text reaches the output and close() discards.
 */
#include "io/channel.h"

#include <cerrno>
#include <cstring>
#include <istream>
#include <ostream>

namespace quorvel {

LineRead read_line(std::streambuf& in, std::string& text) {
    using traits = std::streambuf::traits_type;
    text.clear();
    LineRead got = LineRead::ended;
    for (;;) {
        const auto c = in.sbumpc();
        if (traits::eq_int_type(c, traits::eof())) {
            // The text "a\nb" gives "a" as ended, "b" as unended, then none; an empty line comes
            // back as ended with empty text.
            if (text.empty()) return LineRead::none;
            got = LineRead::unended;
            break;
        }
        if (c == '\n') break;
        // One character more than the bound may still be a carriage return
        // before the line end.
        if (text.size() > kMaxRecordLength) return LineRead::too_long;
        text.push_back(traits::to_char_type(c));
    }
    // Files written on other systems may end their lines with a carriage return.
    if (!text.empty() && text.back() == '\r') text.pop_back();
    // 4096 characters and a carriage return pass, since the return is already gone; 4097 other
    // characters are too long.
    return text.size() > kMaxRecordLength ? LineRead::too_long : got;
}

LineRead read_line(ScanBuf& in, std::string& text) {
    using traits = std::streambuf::traits_type;
    text.clear();
    LineRead got = LineRead::ended;
    for (;;) {
        const std::string_view a = in.ahead();
        if (a.empty()) {
            // sgetc() refills the buffer without taking a character, so the next pass finds a run
            // ahead.
            if (traits::eq_int_type(in.sgetc(), traits::eof())) {
                if (text.empty()) return LineRead::none;
                got = LineRead::unended;
                break;
            }
            continue;
        }
        // As the loop above: up to kMaxRecordLength + 1 characters are kept
        // while no line end comes; the next one ends the line or, any other,
        // is read and makes it too long.
        const size_t room = kMaxRecordLength + 1 - text.size();
        // room is at least 1 here, because using it up leaves the loop below; with 4090 characters
        // held it is 7.
        const size_t look = a.size() < room ? a.size() : room;
        const void* nl = std::memchr(a.data(), '\n', look);
        if (nl != nullptr) {
            const size_t i = static_cast<size_t>(static_cast<const char*>(nl) - a.data());
            text.append(a.data(), i);
            in.take(i + 1);
            break;
        }
        text.append(a.data(), look);
        in.take(look);
        if (look == room) {
            // 4097 characters are now held and one more decides. At the end of input the length
            // test at the bottom still applies.
            const auto c = in.sbumpc();
            if (traits::eq_int_type(c, traits::eof())) {
                got = LineRead::unended;
                break;
            }
            if (c == '\n') break;
            return LineRead::too_long;
        }
    }
    if (!text.empty() && text.back() == '\r') text.pop_back();
    return text.size() > kMaxRecordLength ? LineRead::too_long : got;
}

// An attached stream may be gone already (it can die before the channel):
// only a file the channel owns is flushed and closed here.
OutChannel::~OutChannel() {
    if (owned_) close();
}

bool OutChannel::open(const std::string& path, Place place) { return reserve(path, place) && start(); }

bool OutChannel::reserve(const std::string& path, Place place) {
    // Finishes the previous file first. Its failure is wiped next, so a caller must read failure()
    // before reusing the channel.
    close();
    failure_.clear();
    open_error_.clear();
    path_ = path;
    if (!target_.open(path, place)) {
        open_error_ = target_.error();
        return false;
    }
    return true;
}

bool OutChannel::start() {
    if (!target_.is_open()) return false;
    if (!target_.truncate()) {
        open_error_ = target_.error();
        target_.discard();
        return false;
    }
    file_ = std::make_unique<OutFileBuf>(target_.release());
    owned_ = std::make_unique<std::ostream>(file_.get());
    os_ = owned_.get();
    return true;
}

void OutChannel::open_on_first_write(const std::string& path, Place place) {
    // close() clears deferred_, so it has to run before the new path is stored.
    close();
    failure_.clear();
    deferred_ = path;
    deferred_place_ = place;
}

bool OutChannel::reserve_deferred() {
    if (deferred_.empty()) return true;
    // A copy, because reserve() calls close(), which clears deferred_ and would empty a reference
    // to it. Clearing it at once also allows one attempt only: the next line does not retry a
    // failed one.
    const std::string path = deferred_;
    deferred_.clear();
    if (reserve(path, deferred_place_) && start()) return true;
    path_ = path;
    failure_ = open_error_;
    return false;
}

void OutChannel::discard() {
    deferred_.clear();
    // The stream points at the buffer in file_, so it is destroyed first. Unlike close(), this
    // neither flushes nor changes failure_.
    owned_.reset();
    file_.reset();
    os_ = nullptr;
    target_.discard();
}

void OutChannel::attach(std::ostream& os) {
    close();
    failure_.clear();
    path_.clear();
    os_ = &os;
}

void OutChannel::fail(const std::string& what, int err) {
    // The first failure is kept, since later ones are often only its consequences.
    if (!failure_.empty()) return;
    failure_ = path_.empty() ? "cannot write the output" : what + " '" + printable(path_) + "'";
    if (err != 0) failure_ += ": " + system_reason(err);
}

void OutChannel::check() {
    if (!failure_.empty() || os_ == nullptr || *os_) return;
    fail("cannot write the file", file_ ? file_->error() : 0);
}

void OutChannel::line(std::string_view text) {
    // Diverted and count-only lines return before a deferred file would be opened, so they never
    // create it. They are still counted, because through_memo() compares the count to learn
    // whether a look-up printed.
    if (diverted_) {
        ++lines_;
        if (sink_ != nullptr && !count_only_) {
            sink_->append(text);
            sink_->push_back('\n');
        }
        return;
    }
    if (count_only_) {
        ++lines_;
        return;
    }
    if (os_ == nullptr && !deferred_.empty()) reserve_deferred();
    if (os_ == nullptr || !failure_.empty()) return;
    if (file_) {
        // A file of the channel's own: straight into its buffer, failing as
        // the stream's write would (the stream then goes bad, check() tells).
        const auto n = static_cast<std::streamsize>(text.size());
        // After a short write of the text the line end is not tried.
        if (file_->sputn(text.data(), n) != n ||
            std::streambuf::traits_type::eq_int_type(file_->sputc('\n'), std::streambuf::traits_type::eof()))
            os_->setstate(std::ios_base::badbit);
    } else {
        os_->write(text.data(), static_cast<std::streamsize>(text.size()));
        os_->put('\n');
    }
    ++lines_;
    if (!*os_) check();
}

void OutChannel::flush() {
    if (os_ == nullptr) return;
    os_->flush();
    check();
}

void OutChannel::close() {
    flush();
    // Closing can reveal an error the flush did not, so it is checked before the choice between
    // commit and discard.
    if (file_ && !file_->close()) fail("cannot write the file", file_->error());
    owned_.reset();
    file_.reset();
    os_ = nullptr;
    // A deferred file that got no line is forgotten here without being opened.
    deferred_.clear();
    // A file written under a temporary name goes in place only when whole.
    if (!failure_.empty()) {
        target_.discard();
    } else if (target_.is_open() && !target_.commit()) {
        failure_ = target_.error();
    }
}

InChannel::~InChannel() { close(); }

bool InChannel::open(const std::string& path, const std::string& name, Access access) {
    close();
    const int fd = open_input(path, access);
    if (fd < 0) return false;
    file_ = std::make_unique<InFileBuf>(fd);
    owned_ = std::make_unique<std::istream>(file_.get());
    is_ = owned_.get();
    scan_ = file_.get();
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

void InChannel::attach_text(std::string text, const std::string& name) {
    close();
    text_ = std::make_unique<InTextBuf>(std::move(text));
    owned_ = std::make_unique<std::istream>(text_.get());
    is_ = owned_.get();
    scan_ = text_.get();
    name_ = name;
    recno_ = 0;
}

Record InChannel::next() {
    std::string text;
    // Both readers work on the buffer, not the stream, so an end-of-file flag set by at_end() does
    // not affect them.
    const LineRead got = is_ == nullptr  ? LineRead::none
                         : scan_ != nullptr ? read_line(*scan_, text)
                                            : read_line(*is_->rdbuf(), text);
    // A failed read also looks like the end of input, so it is tested first; otherwise a partial
    // line could pass as the last record.
    if (got != LineRead::ended && file_ && file_->error() != 0)
        throw ReadError(name_, recno_ + 1, 0, 0, "", "cannot read the file: " + system_reason(file_->error()));
    if (got == LineRead::none)
        throw ReadError(name_, recno_ + 1, 0, 0, "", "end of file: the record is missing");
    if (got == LineRead::too_long)
        throw ReadError(name_, recno_ + 1, 0, 0, "",
                        "record longer than " + std::to_string(kMaxRecordLength) + " characters");
    // Counted only on success: after 3 good records, an error names record 4.
    ++recno_;
    return Record(std::move(text), name_, recno_, got == LineRead::ended);
}

bool InChannel::at_end() {
    if (is_ == nullptr) return true;
    return is_->peek() == std::char_traits<char>::eof();
}

void InChannel::close() {
    // name_ and recno_ are kept, so both can still be asked for after the close.
    owned_.reset();
    file_.reset();
    text_.reset();
    is_ = nullptr;
    scan_ = nullptr;
}

}  // namespace quorvel
