#pragma once

#include <stdexcept>

#include <QByteArray>
#include <QString>

class QIODevice;

// A bare BIFF worksheet stream as older spreadsheet programs open it: BOF,
// text and blank cells, EOF, with no workbook container around it. Every
// number is 16-bit little endian; a text cell holds the GBK bytes of its text
// without a terminating zero and without a code-page record. Each record is
// written to the device as one block.
namespace biff {

// A cell or a record that the format cannot hold, a text outside GBK, or a
// device that refused the bytes.
class BiffError : public std::runtime_error {
public:
    explicit BiffError(const QString &message) : std::runtime_error(message.toStdString()), message_(message) {}
    const QString &message() const { return message_; }

private:
    QString message_;
};

// The largest number of rows or columns a sheet can address (0 .. 65535).
constexpr int kMaxCells = 65536;
// The largest text in bytes a LABEL record can carry (its length field is 16 bits
// and counts the 8-byte head as well).
constexpr int kMaxLabelBytes = 0xFFFF - 8;

// The records' bytes, for writers and for tests that compare files byte by byte.
QByteArray BofRecord();
QByteArray EofRecord();
QByteArray BlankRecord(quint16 row, quint16 column);
// Throws BiffError for a text with a character outside GBK or longer than
// kMaxLabelBytes bytes.
QByteArray LabelRecord(quint16 row, quint16 column, const QString &text);

// Writes records to an open device. Throws BiffError when the device takes
// fewer bytes than given.
class SheetWriter {
public:
    explicit SheetWriter(QIODevice *device) : device_(device) {}

    void WriteBof() { write(BofRecord()); }
    void WriteEof() { write(EofRecord()); }
    void WriteBlank(quint16 row, quint16 column) { write(BlankRecord(row, column)); }
    void WriteLabel(quint16 row, quint16 column, const QString &text) { write(LabelRecord(row, column, text)); }

private:
    void write(const QByteArray &record);
    QIODevice *device_;
};

}  // namespace biff
