/*
 * Logs in to the report server and uploads, downloads and updates designs there over one SOAP
 * proxy. Login stores the auth id, volume and endpoint that the later calls send; UploadFile and
 * UpdateFile set no endpoint themselves, so Login or DownloadFile must have run before them. Each
 * of these calls builds its request in the proxy's memory, reports transport failures and server
 * errors separately, and copies out what it keeps before CallScope frees that memory.
 * GetVolumeNames works on a proxy of its own and leaves the login alone.
 */
#include "creportserversession.h"

#include "designerstrings.h"
#include "gbk.h"
#include "messages.h"

namespace {

const char kClientName[] = "RiraduRevidore";
const double kClientVersion = 4.0;
const int kFileObjectType = 21;
// Kept for the server side's accept bound, as the session always stored it;
// the call bounds are the limits.
const int kAcceptTimeout = 90000;

char *soapString(struct soap *soap, const QByteArray &utf8)
{
    // The copy belongs to the soap context, so callers may pass temporaries and must not free the
    // result.
    return soap_strdup(soap, utf8.constData());
}

// Frees what the last call sent and received once the session has taken
// what it keeps, so a long session does not grow.
struct CallScope {
    explicit CallScope(ReportServiceProxy &proxy) : proxy(proxy) {}
    // Runs on every return path. Pointers into a request or reply are invalid afterwards, so
    // results have to be converted to QString or QByteArray before the scope ends.
    ~CallScope() { proxy.destroy(); }
    ReportServiceProxy &proxy;
};

}  // namespace

CReportServerSession::CReportServerSession() = default;

CReportServerSession::~CReportServerSession()
{
    m_volumeNames.clear();
}

char *CReportServerSession::MakeSoapString(const QString &text)
{
    return soapString(&m_proxy, text.toUtf8());
}

QString CReportServerSession::SoapStringToCString(const char *text)
{
    return text ? QString::fromUtf8(text) : QString();
}

// Unlike SoapStringToCString, which turns null into an empty string, this keeps the old value of
// out when there is no text.
void CReportServerSession::Utf8ToCString(const char *text, QString &out)
{
    if (text)
        out = QString::fromUtf8(text);
}

void CReportServerSession::SetLimits(const ReportServiceLimits &limits)
{
    // Kept besides being applied, because GetVolumeNames has to give the same limits to its own
    // proxy.
    m_limits = limits;
    m_proxy.setLimits(limits);
}

bool CReportServerSession::IsLoggedIn() const
{
    // An unset id and an empty one both count as not logged in.
    return m_header.authId && !m_header.authId->isEmpty();
}

bool CReportServerSession::GetAuthId(QString &authId) const
{
    if (!IsLoggedIn()) {
        authId.clear();
        return false;
    }
    authId = QString::fromUtf8(*m_header.authId);
    return true;
}

void CReportServerSession::warn(unsigned text, unsigned caption) const
{
    ui::showMessage({LoadResString(caption), LoadResString(text), ui::Icon::Warning, ui::Buttons::Ok});
}

void CReportServerSession::pointAt(const QString &url)
{
    // The bytes are kept in a member because the proxy holds just a pointer to its endpoint.
    m_endpoint = url.toUtf8();
    m_proxy.accept_timeout = kAcceptTimeout;
    soap_set_imode(&m_proxy, SOAP_XML_STRICT);
}

qb__Header *CReportServerSession::soapHeader(const std::optional<QByteArray> &authId)
{
    // Set anew for each call, since assigning m_endpoint may have moved its bytes. The header is
    // allocated in the proxy's memory, so it must be built within the CallScope of the call it is
    // for.
    m_proxy.soap_endpoint = m_endpoint.isEmpty() ? nullptr : m_endpoint.constData();
    qb__Header *header = soap_new_qb__Header(&m_proxy);
    header->authId = authId ? soapString(&m_proxy, *authId) : nullptr;
    header->targetVolume = m_header.targetVolume ? soapString(&m_proxy, *m_header.targetVolume) : nullptr;
    return header;
}

// Tries to log in with the session's current URL, volume, user and password. The stored id is
// cleared as soon as the server call returns and set again only after all checks have passed, so
// each false leaves the session logged out.
bool CReportServerSession::Login()
{
    pointAt(m_strUrl);
    m_header.targetVolume = m_strVolume.toUtf8();
    // An auth id is only ever shown to the server that issued it.
    if (m_strLoginUrl != m_strUrl)
        m_header.authId.reset();
    CallScope scope(m_proxy);
    qb__Header *header = soapHeader(m_header.authId);
    qb__LoginRequest *request = soap_new_qb__LoginRequest(&m_proxy);
    request->user = MakeSoapString(m_strUser);
    request->password = MakeSoapString(m_strPassword);
    request->clientName = soapString(&m_proxy, kClientName);
    request->clientVersion = kClientVersion;
    qb__loginResponse result;
    const int code = m_proxy.login(header, request, result);
    // Whatever fails, the commands must not go on with an earlier login.
    m_header.authId.reset();
    m_strLoginUrl.clear();
    if (code != SOAP_OK) {
        warn(60118, 60119);
        return false;
    }
    const qb__LoginResponse *reply = result.loginReturn;
    if (!reply || !reply->authId || !*reply->authId) {
        warn(60120, 60121);
        return false;
    }
    if (reply->error && reply->error->errorType != 0) {
        ShowServerError(reply->error);
        return false;
    }
    m_header.authId = QByteArray(reply->authId);
    // Recorded together with the id, so that the next Login can tell whether the id belongs to the
    // server it is about to call. After a login at one URL, changing m_strUrl makes that Login
    // send no id.
    m_strLoginUrl = m_strUrl;
    Utf8ToCString(reply->homeFolderId, m_strFolderId);
    return true;
}

bool CReportServerSession::GetVolumeNames(const QString &url)
{
    // Emptied first, so a failed call leaves no names from another server behind.
    m_volumeNames.clear();
    ReportServiceProxy proxy;
    proxy.setLimits(m_limits);
    // A named variable, because the proxy only points at these bytes and they must last until the
    // call is done.
    const QByteArray endpoint = url.toUtf8();
    proxy.soap_endpoint = endpoint.constData();
    proxy.accept_timeout = kAcceptTimeout;
    soap_set_imode(&proxy, SOAP_XML_STRICT);
    // The header stays without id and volume: the question can be asked before any login.
    qb__Header *header = soap_new_qb__Header(&proxy);
    qb__GetSystemVolumeNamesRequest *request = soap_new_qb__GetSystemVolumeNamesRequest(&proxy);
    request->onlineOnly = true;
    qb__getSystemVolumeNamesResponse result;
    if (proxy.getSystemVolumeNames(header, request, result) != SOAP_OK || !result.getSystemVolumeNamesReturn) {
        warn(60122, 60123);
        return false;
    }
    const qb__GetSystemVolumeNamesResponse *reply = result.getSystemVolumeNamesReturn;
    if (reply->error && reply->error->errorType != 0) {
        ShowServerError(reply->error);
        return false;
    }
    // A reply without a list is still a success, with no names.
    if (const ArrayOf_xsd_string *list = reply->volumeNameList)
        for (int i = 0; i < list->__size; ++i)
            m_volumeNames.append(SoapStringToCString(list->__ptr[i]));
    return true;
}

// The design's bytes as the server keeps them: GBK, as the declaration of a
// design says, ending before a zero character. A character GBK cannot hold
// refuses the call instead of reaching the server as "?".
bool CReportServerSession::contentAttachment(const QString &content, unsigned caption, qb__Attachment **attachment)
{
    // A text of "ab", a zero character and "cd" is sent as the 2 bytes of "ab"; without a zero the
    // whole text goes.
    const qsizetype zero = content.indexOf(QChar(u'\0'));
    QString bad;
    const std::optional<QByteArray> bytes = gbk::encode(zero < 0 ? content : content.left(zero), &bad);
    if (!bytes) {
        ui::showMessage({LoadResString(caption), gbk::outsideGbkMessage(bad), ui::Icon::Warning, ui::Buttons::Ok});
        return false;
    }
    qb__Attachment *a = soap_new_qb__Attachment(&m_proxy);
    a->contentData.__size = int(bytes->size());
    // The extra byte keeps the request above zero for an empty design, while __size still says 0.
    // The buffer is the proxy's and is freed with the rest of the call.
    a->contentData.__ptr = static_cast<unsigned char *>(soap_malloc(&m_proxy, size_t(bytes->size()) + 1));
    memcpy(a->contentData.__ptr, bytes->constData(), size_t(bytes->size()));
    *attachment = a;
    return true;
}

bool CReportServerSession::UploadFile(const QString &name, const QString &description, const QString &parentFolderId,
                                      bool replaceExisting, bool shared, const QString &content, QString &newFileId)
{
    CallScope scope(m_proxy);
    qb__Attachment *attachment = nullptr;
    // The content is encoded before anything is sent, so a character outside GBK stops the upload
    // with nothing changed on the server. The user has already been told, so there is no second
    // message.
    if (!contentAttachment(content, 60129, &attachment))
        return false;
    qb__NewFile *file = soap_new_qb__NewFile(&m_proxy);
    file->name = MakeSoapString(name);
    file->description = MakeSoapString(description);
    file->parentId = MakeSoapString(parentFolderId);
    file->replaceExisting = replaceExisting;
    // A file that is not shared is sent without an access type rather than with another value.
    file->accessType = shared ? soapString(&m_proxy, "Shared") : nullptr;
    qb__UploadFileRequest *request = soap_new_qb__UploadFileRequest(&m_proxy);
    request->content = attachment;
    request->newFile = file;
    qb__uploadFileResponse result;
    if (m_proxy.uploadFile(soapHeader(m_header.authId), request, result) != SOAP_OK || !result.uploadFileReturn) {
        warn(60128, 60129);
        return false;
    }
    const qb__CreateQBObjectResponse *reply = result.uploadFileReturn;
    if (reply->error && reply->error->errorType != 0) {
        ShowServerError(reply->error);
        return false;
    }
    // Set on success only; after a failure the caller's id is as it was.
    newFileId = SoapStringToCString(reply->returnId);
    return true;
}

bool CReportServerSession::DownloadFile(QString &content)
{
    // Cleared at the start, so a failure cannot leave an earlier design in the caller's hands.
    content.clear();
    // Sets endpoint and volume itself, so with m_strDownloadAuthId filled in a download works
    // without a Login before it. UploadFile and UpdateFile use the same endpoint afterwards.
    pointAt(m_strUrl);
    m_header.targetVolume = m_strVolume.toUtf8();
    CallScope scope(m_proxy);
    // An id given for the download takes precedence over the one from Login and is not stored as
    // the session's own.
    const std::optional<QByteArray> authId =
        m_strDownloadAuthId.isEmpty() ? m_header.authId : std::optional<QByteArray>(m_strDownloadAuthId.toUtf8());
    qb__SelectQBObjectsRequest *request = soap_new_qb__SelectQBObjectsRequest(&m_proxy);
    request->qbObjectType = kFileObjectType;
    request->mode = 0;
    request->id = MakeSoapString(m_strFileId);
    qb__downloadFileResponse result;
    if (m_proxy.downloadFile(soapHeader(authId), request, result) != SOAP_OK || !result.downloadFileReturn) {
        warn(60124, 60125);
        return false;
    }
    const qb__SelectQBObjectsResponse *reply = result.downloadFileReturn;
    if (reply->error && reply->error->errorType != 0) {
        ShowServerError(reply->error);
        return false;
    }
    // Only the first item is looked at. When there is none, or it has no bytes, the method still
    // returns true with content empty, so callers that need a design must check for that.
    if (reply->items && reply->items->__size > 0) {
        const auto *file = dynamic_cast<const qb__FileProperty *>(reply->items->__ptr[0]);
        // The size is passed along because the bytes are counted, not ended by a zero.
        if (file && file->content && file->content->contentData.__ptr && file->content->contentData.__size > 0)
            content = gbk::decode(reinterpret_cast<const char *>(file->content->contentData.__ptr),
                                  file->content->contentData.__size);
    }
    return true;
}

bool CReportServerSession::UpdateFile(const QString &content)
{
    CallScope scope(m_proxy);
    qb__Attachment *attachment = nullptr;
    if (!contentAttachment(content, 60127, &attachment))
        return false;
    qb__UpdateFileRequest *request = soap_new_qb__UpdateFileRequest(&m_proxy);
    request->name = MakeSoapString(m_strFileName);
    // An empty id is sent as null, which leaves the name as what identifies the file in the
    // request.
    request->id = m_strFileId.isEmpty() ? nullptr : MakeSoapString(m_strFileId);
    request->qbObjectType = kFileObjectType;
    // Goes with the attachment set below and marks the content as part of the update.
    request->updateContent = true;
    request->content = attachment;
    qb__updateQBObjectResponse result;
    if (m_proxy.updateQBObject(soapHeader(m_header.authId), request, result) != SOAP_OK
        || !result.updateQBObjectReturn) {
        warn(60126, 60127);
        return false;
    }
    const qb__OperationResponse *reply = result.updateQBObjectReturn;
    if (reply->error && reply->error->errorType != 0) {
        ShowServerError(reply->error);
        return false;
    }
    return true;
}

void CReportServerSession::ShowServerError(const qb__ServerError *error)
{
    if (!error)
        return;
    // Error 7 with the information "denied" gives the 60115 text followed by "7", a line break and
    // "denied"; the file part is appended only if the server named one. The error lies in the
    // reply's memory, so this must run before the call's scope ends.
    QString text = LoadResString(60115) + QString::number(error->errorId) + QStringLiteral("\r\n")
        + Utf8ToAnsiText(error->errorInfo);
    const QString file = SoapStringToCString(error->errorFile);
    if (!file.isEmpty())
        text += LoadResString(60116) + file;
    ui::showMessage({LoadResString(60117), text, ui::Icon::Error, ui::Buttons::Ok});
}
