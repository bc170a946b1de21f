#pragma once

#include <functional>

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

// What the bureau holds of one account, in the layout its downloads send:
// the rows the account's uploads stored, laid over the account's starting
// rows (its download fixtures). An uploaded record of a registration, a
// house and its owners, an invoice (its lines, parties and pre-sale links, a
// void, a deletion) or a declaration becomes the download row of the same
// thing: the fields the upload carries replace the bureau's, the others stay
// as the bureau had them, so that a later download hands back exactly what
// the account sent. Rows are kept by their download key, so a record sent
// twice changes nothing. Records of other kinds (receipts, summary
// documents, vehicle batches) are kept by the caller and give no row: the
// collection records a download carries hold only the bureau's own columns,
// and one echoed back would replace a receipt's line without its summary
// document and payer.
//
// Some rows go as a set: the owners of a house whose sale (the house's
// change date) came with the same upload, the payment plan of a project.
// The first such row of an upload replaces the whole set the bureau held.
class AccountBook {
public:
    // The account's starting rows: all records of its download fixtures,
    // each as its fields (the record type first) and the task that serves it.
    struct StartingRow {
        QStringList fields;
        QString task;
    };
    using StartingRows = std::function<QList<StartingRow>()>;

    explicit AccountBook(StartingRows startingRows = {});

    // Whether records of the upload record type give rows.
    static bool keeps(const QString &uploadType);
    // One uploaded record, its fields from the record type on.
    void take(const QStringList &record);
    // An accepted last packet: what follows is another upload.
    void endUpload();
    // Whether the upload since the last endUpload() carried a declaration.
    bool declared() const { return declared_; }

    // The records of a download task (each its fields joined by "~|~"): the
    // task's starting lines with the rows the uploads replaced or removed,
    // then the rows the uploads added that this task serves. data1 (a
    // project's key) narrows the houses and their owners to that project.
    QStringList serve(const QString &task, const QStringList &startingLines, const QString &data1 = QString()) const;

    // How many rows the uploads stored (replaced, added or removed).
    int size() const { return int(rows_.size()); }

private:
    struct Row {
        QStringList fields;
        QStringList tasks;
        bool removed = false;
        qint64 order = 0;
    };
    QString rowId(const QStringList &fields) const;
    const QStringList *current(const QString &id, QStringList *tasks) const;
    void put(const QString &id, const QStringList &fields, const QStringList &tasks);
    void remove(const QString &type, const std::function<bool(const QStringList &)> &matches);
    const QList<StartingRow> &starting() const;

    StartingRows startingRows_;
    QHash<QString, Row> rows_;  // by "type|key"
    qint64 nextOrder_ = 0;
    bool declared_ = false;
    // The sets replaced in this upload ("type|set key"), and the houses whose
    // change date this upload sent (house -> date).
    QSet<QString> replacedSets_;
    QHash<QString, QString> renewedHouses_;
    mutable QList<StartingRow> startingCache_;
    mutable QHash<QString, int> startingIndex_;  // by "type|key"
    mutable bool haveStarting_ = false;
};
