/*
 * Exports a data set as a worksheet, one cell per column and record, through biff::SheetWriter.
 * SaveToFile wraps WriteToStream, which resets the position and lets WriteRows send the start
 * record, optional titles, data and end record in that order. Row and Col are shared by the cell
 * writers and advanced by NextCell.
 */
#include "ds2excel.h"

#include <QFile>
#include <QSaveFile>

#include "biffwriter.h"

// The title line uses up a row, so with titles one record fewer fits. The sum is made in 64 bits
// so that it cannot overflow.
void TDS2Excel::CheckSize() const
{
    const qint64 rows = qint64(dataset_->RecordCount()) + (WithTitles ? 1 : 0);
    if (rows > biff::kMaxCells || grid_.size() > biff::kMaxCells)
        throw biff::BiffError(QStringLiteral("行数或列数超过 %1，无法写入 .xls 文件").arg(biff::kMaxCells));
}

void TDS2Excel::SaveToFile(const QString &fileName, bool withTitles)
{
    WithTitles = withTitles;
    // Checked before the file is opened, and again in WriteToStream, which can also be called
    // directly.
    CheckSize();
    // The sheet goes to a temporary file that replaces the old one only once
    // it is whole, so a failed export never leaves a truncated workbook.
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        throw biff::BiffError(file.errorString());
    try {
        WriteToStream(&file);
    } catch (...) {
        file.cancelWriting();
        throw;
    }
    if (!file.commit())
        throw biff::BiffError(file.errorString());
}

void TDS2Excel::WriteToStream(QIODevice *stream)
{
    Row = 0;
    Col = 0;
    stream_ = stream;
    CheckSize();
    WriteRows();
}

void TDS2Excel::WriteRows()
{
    WriteBof();
    if (WithTitles)
        WriteTitles();
    // The loop moves the data set's own cursor, so its position is put back on success and on
    // failure alike.
    const int bookmark = dataset_->RecNo();
    try {
        for (dataset_->First(); !dataset_->Eof(); dataset_->Next()) {
            for (const TDS2ExcelColumn &column : grid_) {
                const QString text = dataset_->FieldByName(column.FieldName).AsString();
                if (text.isEmpty())
                    WriteBlank();
                else
                    WriteLabel(text);
            }
        }
    } catch (...) {
        dataset_->SetRecNo(bookmark);
        throw;
    }
    dataset_->SetRecNo(bookmark);
    WriteEof();
}

void TDS2Excel::WriteBof()
{
    biff::SheetWriter(stream_).WriteBof();
}

void TDS2Excel::WriteTitles()
{
    for (const TDS2ExcelColumn &column : grid_)
        WriteLabel(column.Title);
}

void TDS2Excel::WriteLabel(const QString &text)
{
    biff::SheetWriter(stream_).WriteLabel(Row, Col, text);
    NextCell();
}

void TDS2Excel::WriteBlank()
{
    biff::SheetWriter(stream_).WriteBlank(Row, Col);
    NextCell();
}

void TDS2Excel::WriteEof()
{
    biff::SheetWriter(stream_).WriteEof();
}

// With 3 columns, the cell after Row 0, Col 2 is Row 1, Col 0. Titles thus fill row 0 and push the
// data down to row 1.
void TDS2Excel::NextCell()
{
    ++Col;
    if (Col >= grid_.size()) {
        Col = 0;
        ++Row;
    }
}
