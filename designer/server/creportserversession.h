#pragma once

#include <optional>

#include <QByteArray>
#include <QString>
#include <QStringList>

#include "reportserviceproxy.h"

// The designer's one connection to the report server: the configuration in
// use, the login and what it returned (the auth id, the home folder), the
// server's volumes, and the upload, download and update of a server file.
// Every failure is shown here (owner-less message boxes) and answered false.
//
// Auth ids and passwords go into request bodies only: nothing here writes
// them to a file or a log.
class CReportServerSession {
public:
    CReportServerSession();
    virtual ~CReportServerSession();
    CReportServerSession(const CReportServerSession &) = delete;
    CReportServerSession &operator=(const CReportServerSession &) = delete;

    // Logs in at m_strUrl with m_strUser and m_strPassword. The auth id of an
    // earlier login goes along only to the endpoint that issued it; a failed
    // login logs the session out.
    bool Login();
    // The server's volume names at url into m_volumeNames (no login needed;
    // the login state stays as it is).
    bool GetVolumeNames(const QString &url);
    // Stores content (a design, sent in GBK) as a new file "name" below
    // parentFolderId; its id in newFileId.
    bool UploadFile(const QString &name, const QString &description, const QString &parentFolderId,
                    bool replaceExisting, bool shared, const QString &content, QString &newFileId);
    // The content of file m_strFileId; sent with m_strDownloadAuthId when set,
    // else with the login's auth id. The login state stays as it is.
    bool DownloadFile(QString &content);
    // A new version of file m_strFileId (named m_strFileName) with content.
    bool UpdateFile(const QString &content);
    // Shows a server error: its code, its text and, when named, its log file.
    void ShowServerError(const qb__ServerError *error);

    bool IsLoggedIn() const;
    // The login's auth id and true; "" and false when not logged in.
    bool GetAuthId(QString &authId) const;

    // Bounds of every call (the volume list's own proxy included).
    void SetLimits(const ReportServiceLimits &limits);

    // A UTF-8 copy of text that lives in the proxy's context until the call ends.
    char *MakeSoapString(const QString &text);
    // A received string; "" when absent.
    static QString SoapStringToCString(const char *text);
    // text into out; out unchanged when text is absent.
    static void Utf8ToCString(const char *text, QString &out);
    static QString Utf8ToAnsiText(const char *text) { return SoapStringToCString(text); }

    QString m_strServer;
    QString m_strPort;
    QString m_strUrl;  // "http://" + address + ":" + port + "/DAVivIreviv/services/QBService"
    QString m_strVolume;
    QString m_strUser;
    QString m_strPassword;
    QString m_strDownloadAuthId;
    QString m_strFileId;
    QString m_strFileName;
    QString m_strFolderId = QStringLiteral("0");  // the user's home folder after a login
    QStringList m_volumeNames;
    ReportServiceProxy m_proxy;

    // The request header: authId and targetVolume, each absent until set.
    struct Header {
        std::optional<QByteArray> authId;
        std::optional<QByteArray> targetVolume;
    } m_header;

private:
    qb__Header *soapHeader(const std::optional<QByteArray> &authId);
    bool contentAttachment(const QString &content, unsigned caption, qb__Attachment **attachment);
    void pointAt(const QString &url);
    void warn(unsigned text, unsigned caption) const;

    ReportServiceLimits m_limits;
    QByteArray m_endpoint;   // where the session's calls go, as the last login or download set it
    QString m_strLoginUrl;   // the endpoint that issued the auth id
};
