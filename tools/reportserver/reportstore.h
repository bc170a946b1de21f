#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

// What the simulated report server keeps: users, volumes and folders from the
// fixture, files and auth ids in memory.
class ReportStore {
public:
    struct User {
        QString name;
        QString password;
        QString homeFolderId;
        QString homeFolderName;
    };
    struct File {
        QString id;
        QString name;
        QString parentId;
        QString description;
        QString accessType;
        QList<QByteArray> versions;   // oldest first; never empty
    };

    // False with errorString() when the fixture cannot be read.
    bool load(const QByteArray &json);
    QString errorString() const { return error_; }

    // A new auth id for a matching user; empty when the name or the password is wrong.
    QString login(const QString &user, const QString &password, User *found);
    bool isAuthorized(const QString &authId) const { return sessions_.contains(authId); }

    QStringList volumes() const { return volumes_; }
    bool hasFolder(const QString &id) const;

    // What a folder holds, folders first (fixture order), then files (upload order).
    struct Child {
        bool folder = false;
        QString id;
        QString name;
    };
    QList<Child> children(const QString &parentId) const;

    // Stores content under name in the folder: a new file, or a new version of
    // the file of that name there (its latest version replaced when replace).
    const File &upload(const QString &name, const QString &parentId, const QString &description,
                       const QString &accessType, bool replace, const QByteArray &content);
    const File *file(const QString &id) const;
    File *fileWithId(const QString &id);
    File *fileNamed(const QString &name);

private:
    QList<User> users_;
    QStringList volumes_;
    struct Folder {
        QString id;
        QString name;
        QString parentId;
    };
    QList<Folder> folders_;
    QHash<QString, QString> sessions_;  // auth id -> user name
    QList<File> files_;
    QString error_;
};
