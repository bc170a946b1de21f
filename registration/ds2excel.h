#pragma once

#include <QList>
#include <QString>

#include "mysqlquery.h"

class QIODevice;

// One column of the grid an export follows: its title caption and the field
// of the dataset it shows.
struct TDS2ExcelColumn {
    QString Title;
    QString FieldName;
};

// Writes the rows of a dataset, column by column as its grid shows them, into
// a bare BIFF worksheet (.xls): every cell is text, an empty text a blank
// cell. Knows nothing of the data. The dataset and the grid's columns are not
// owned; the dataset stands on the same row afterwards as before.
class TDS2Excel {
public:
    TDS2Excel(TMySQLQuery *dataset, QList<TDS2ExcelColumn> grid) : dataset_(dataset), grid_(std::move(grid)) {}

    quint16 Col = 0;
    quint16 Row = 0;
    bool WithTitles = false;

    // Writes the sheet to fileName, replacing a file of that name. Refuses
    // (biff::BiffError, file untouched) a sheet of more rows or columns than
    // the format addresses; any other error (a text outside GBK, a full disk)
    // leaves an existing file as it was and no half-written one behind.
    void SaveToFile(const QString &fileName, bool withTitles);
    // Writes the sheet to an open device. Throws biff::BiffError.
    void WriteToStream(QIODevice *stream);

private:
    void WriteRows();
    void WriteBof();
    void WriteTitles();
    void WriteLabel(const QString &text);
    void WriteBlank();
    void WriteEof();
    void NextCell();
    void CheckSize() const;

    TMySQLQuery *dataset_;
    QList<TDS2ExcelColumn> grid_;
    QIODevice *stream_ = nullptr;
};
