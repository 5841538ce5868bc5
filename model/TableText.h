// The table of a run as text in bulk: text blocks that grow ahead of their writing (one kept
// from block to block), the cells of one row, and the table as CSV (or as JSON arrays), made
// the same way and the same bytes for smo-cli and for the window's save.
#pragma once

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "Records.h"

// Text gathered in a string that grows ahead of what is written into it.
class TextBlock {
public:
    explicit TextBlock(std::string& text) : text_(text) { text_.clear(); }
    ~TextBlock() { text_.resize(used_); }
    TextBlock(const TextBlock&) = delete;
    TextBlock& operator=(const TextBlock&) = delete;

    // Room for at least bytes more; Commit tells where the writing ended.
    char* Room(std::size_t bytes)
    {
        if (text_.size() - used_ < bytes)
            text_.resize(std::max(2 * text_.size(), used_ + bytes + 4096));
        return text_.data() + used_;
    }
    void Commit(const char* end) { used_ = static_cast<std::size_t>(end - text_.data()); }
    void Append(std::string_view bytes)
    {
        char* at = Room(bytes.size());
        if (!bytes.empty())
            std::memcpy(at, bytes.data(), bytes.size());
        Commit(at + bytes.size());
    }
    void Put(char c)
    {
        char* at = Room(1);
        *at = c;
        Commit(at + 1);
    }

    // The JSON writer's output stream concept.
    using Ch = char;
    void Flush() {}

private:
    std::string& text_;
    std::size_t used_ = 0;
};

// Text made in memory that is kept from one block of rows to the next: it grows as needed, and
// what it does not use is never cleared, so that its pages are faulted in once, not at every
// block.
class TextBuffer {
public:
    void Clear() { used_ = 0; }
    // Room for at least `bytes` more; Commit tells where the writing ended.
    char* Room(std::size_t bytes)
    {
        if (capacity_ - used_ < bytes)
            Grow(bytes);
        return data_.get() + used_;
    }
    void Commit(const char* end) { used_ = static_cast<std::size_t>(end - data_.get()); }
    void Append(std::string_view bytes)
    {
        char* at = Room(bytes.size());
        if (!bytes.empty())  // an empty text may have no bytes at all
            std::memcpy(at, bytes.data(), bytes.size());
        Commit(at + bytes.size());
    }
    void Put(char c)
    {
        *Room(1) = c;
        ++used_;
    }
    std::string_view View() const { return {data_.get(), used_}; }

    // The JSON writer's output stream concept.
    using Ch = char;
    void Flush() {}

private:
    void Grow(std::size_t bytes);

    std::unique_ptr<char[]> data_;
    std::size_t capacity_ = 0;
    std::size_t used_ = 0;
};

// The cells of one row at a time, each text valid until the next is asked for.
class RowCells {
public:
    RowCells(const TableShape& shape, const RequestRecord* record) : shape_(shape), record_(record)
    {
    }
    std::string_view operator()(int column)
    {
        return record_ ? CellText(shape_, *record_, column, buffer_) : std::string_view{};
    }

private:
    const TableShape& shape_;
    const RequestRecord* record_;
    CellBuffer buffer_;
};

// The CSV of a table: the column captions (ColumnCaptions) as the first line, then one line
// per row; RFC 4180 quoting (a field with a comma, quote, CR or LF is quoted, quotes doubled),
// CR LF line ends, UTF-8.
std::string CsvHeader(const TableShape& shape);
// Lines of rows [begin, end), from the records or from a block of rows taken out of them, into
// text (which is overwritten).
void FormatCsvRows(const RunRecords& records, int begin, int end, std::string& text);
void FormatCsvRows(const RunRecords& records, int begin, int end, TextBuffer& text);
void FormatCsvRows(const TableShape& shape, const RunRecords::Block& block, TextBuffer& text);
// The same rows as the arrays of strings of a JSON table: made as the CSV lines are, with the
// punctuation of JSON ("[\"1\",\"\",...]"), every row but row 0 after a comma; a quote, a
// backslash or a control character of a cell (only a separator can be one) is escaped.
void FormatJsonRows(const RunRecords& records, int begin, int end, TextBuffer& text);
void FormatJsonRows(const TableShape& shape, const RunRecords::Block& block, TextBuffer& text);
// The whole CSV of the records' rows, handed to `write` piece by piece in order; false as soon
// as `write` says it failed.
bool WriteCsvTable(const RunRecords& records, const std::function<bool(std::string_view)>& write);
