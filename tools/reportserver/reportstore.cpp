/*
 * Keeps the simulator's data in memory: load() fills users, volumes and folders from JSON, while
 * login() and upload() add sessions and files as requests arrive. Lookups are linear scans in
 * which the first match wins. The references and pointers handed out point into files_, so use
 * them before the next upload, which may move the elements.
 */
#include "reportstore.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUuid>

// Appends to the lists without clearing them. Only a document that is no object fails; absent keys
// and values of another type read as empty, so {} loads an empty store.
bool ReportStore::load(const QByteArray &json)
{
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &parseError);
    if (!doc.isObject()) {
        error_ = QStringLiteral("fixture is no JSON object: ") + parseError.errorString();
        return false;
    }
    const QJsonObject root = doc.object();
    for (const QJsonValue &v : root.value(QStringLiteral("users")).toArray()) {
        const QJsonObject u = v.toObject();
        users_.append({u.value(QStringLiteral("name")).toString(), u.value(QStringLiteral("password")).toString(),
                       u.value(QStringLiteral("homeFolderId")).toString(),
                       u.value(QStringLiteral("homeFolderName")).toString()});
    }
    for (const QJsonValue &v : root.value(QStringLiteral("volumes")).toArray())
        volumes_.append(v.toString());
    for (const QJsonValue &v : root.value(QStringLiteral("folders")).toArray()) {
        const QJsonObject f = v.toObject();
        folders_.append({f.value(QStringLiteral("id")).toString(), f.value(QStringLiteral("name")).toString(),
                         f.value(QStringLiteral("parentId")).toString()});
    }
    return true;
}

// Each success opens a new session and leaves earlier auth ids of the same user valid. On failure
// found is not written.
QString ReportStore::login(const QString &user, const QString &password, User *found)
{
    for (const User &u : users_) {
        if (u.name == user && u.password == password) {
            const QString authId = QUuid::createUuid().toString(QUuid::WithoutBraces);
            sessions_.insert(authId, u.name);
            if (found)
                *found = u;
            return authId;
        }
    }
    return QString();
}

const ReportStore::File &ReportStore::upload(const QString &name, const QString &parentId,
                                             const QString &description, const QString &accessType,
                                             bool replace, const QByteArray &content)
{
    // Name and folder together identify a file. A match keeps its id, description and access type;
    // only its content changes.
    for (File &f : files_) {
        if (f.name == name && f.parentId == parentId) {
            // With versions A, B, uploading C gives A, C when replacing and A, B, C otherwise.
            // last() needs an entry, which every new file gets below.
            if (replace)
                f.versions.last() = content;
            else
                f.versions.append(content);
            return f;
        }
    }
    // Ids count up from Q1, so the third file is Q3; they stay unique because files are never
    // removed.
    files_.append({QStringLiteral("Q%1").arg(files_.size() + 1), name, parentId, description, accessType,
                   {content}});
    return files_.last();
}

bool ReportStore::hasFolder(const QString &id) const
{
    for (const Folder &f : folders_)
        if (f.id == id)
            return true;
    return false;
}

QList<ReportStore::Child> ReportStore::children(const QString &parentId) const
{
    QList<Child> out;
    for (const Folder &f : folders_)
        if (f.parentId == parentId)
            out.append({true, f.id, f.name});
    for (const File &f : files_)
        if (f.parentId == parentId)
            out.append({false, f.id, f.name});
    return out;
}

ReportStore::File *ReportStore::fileWithId(const QString &id)
{
    for (File &f : files_)
        if (f.id == id)
            return &f;
    return nullptr;
}

const ReportStore::File *ReportStore::file(const QString &id) const
{
    for (const File &f : files_)
        if (f.id == id)
            return &f;
    return nullptr;
}

// Ignores the folder: of equal names in different folders, the one uploaded first is returned.
ReportStore::File *ReportStore::fileNamed(const QString &name)
{
    for (File &f : files_)
        if (f.name == name)
            return &f;
    return nullptr;
}
