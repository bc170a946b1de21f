/*
 * Answers SOAP requests held in memory: serveRequest() puts string streams in place of a socket,
 * gSOAP parses the request and calls the matching operation, and that operation fills a reply from
 * the shared store. Each operation tests for the injected Fault first, then for the injected
 * server error, and only then looks at the request, so injected failures never change the store.
 * Ordinary refusals travel as an error object inside a normal SOAP reply and return SOAP_OK. Reply
 * objects are allocated in the gSOAP context and live until destroy().
 */
#include "simreportservice.h"

#include <sstream>
#include <string>

#include "reportstore.h"

extern SOAP_NMAC struct Namespace namespaces[];

namespace {

// An absent XML element arrives as a null pointer and becomes an empty string here.
QString fromUtf8(const char *s)
{
    return s ? QString::fromUtf8(s) : QString();
}

}  // namespace

// The UTF-8 string mode for input and output keeps char * fields in UTF-8, which fromUtf8() and
// text() rely on.
SimReportService::SimReportService(ReportStore &store, const Options &options)
    : QBServiceService(SOAP_C_UTFSTRING, SOAP_C_UTFSTRING), store_(store), options_(options)
{
    soap_set_namespaces(this, ::namespaces);
}

QByteArray SimReportService::serveRequest(const QByteArray &request)
{
    // The explicit size keeps zero bytes in a binary request body; a plain C string would end at
    // the first one.
    std::istringstream in(std::string(request.constData(), size_t(request.size())));
    std::ostringstream out;
    is = &in;
    os = &out;
    // Requests of any size the tests and benchmarks send are taken whole.
    recv_maxlength = 0;
    // Parses, dispatches and writes the answer into out. The return code is not needed, since a
    // Fault is written to the same stream as a response.
    serve();
    // Frees what the operations allocated in the context. It must follow serve(), which still
    // reads those objects while writing the reply.
    destroy();
    is = nullptr;
    // The streams are locals, so the context must not keep pointing at them after the return.
    os = nullptr;
    const std::string reply = out.str();
    return QByteArray(reply.data(), qsizetype(reply.size()));
}

// Copies into context memory, so callers may pass temporaries such as toUtf8() results. The copy
// ends at the first zero byte, so file content must not go through here.
char *SimReportService::text(const QByteArray &utf8)
{
    return soap_strdup(this, utf8.constData());
}

// The object and its strings belong to the context and need no delete. A null file leaves
// errorFile null.
qb__ServerError *SimReportService::error(int type, int id, const char *info, const char *file)
{
    qb__ServerError *e = soap_new_qb__ServerError(this);
    e->errorType = type;
    e->errorId = id;
    e->errorInfo = soap_strdup(this, info);
    e->errorFile = file ? soap_strdup(this, file) : nullptr;
    return e;
}

// Null means no error is injected and the operation goes on. Type 3, for example, gives error id
// 7003 and a file name ending in error-3.log.
qb__ServerError *SimReportService::injectedError()
{
    if (options_.serverErrorType == 0)
        return nullptr;
    const QByteArray file = "/var/log/qbservice/error-" + QByteArray::number(options_.serverErrorType) + ".log";
    return error(options_.serverErrorType, 7000 + options_.serverErrorType, "模拟的服务器错误", file.constData());
}

// A missing header or auth id counts as not logged in, just like an unknown id.
bool SimReportService::authorized(const qb__Header *header) const
{
    return header && header->authId && store_.isAuthorized(QString::fromUtf8(header->authId));
}

int SimReportService::login(qb__Header *, qb__LoginRequest *request, struct qb__loginResponse &result)
{
    // Returning the fault code makes gSOAP send a Fault instead of the reply, so this setting wins
    // over serverErrorType.
    if (options_.fault)
        return soap_receiverfault("Simulated fault", "login refused by the simulator");
    qb__LoginResponse *reply = soap_new_qb__LoginResponse(this);
    result.loginReturn = reply;
    // The assignment inside the condition is intended: it stores the error and tests it, and
    // leaves error null when nothing is injected.
    if ((reply->error = injectedError()))
        return SOAP_OK;
    if (!request)
        return SOAP_OK;
    ReportStore::User user;
    const QString authId = store_.login(fromUtf8(request->user), fromUtf8(request->password), &user);
    if (authId.isEmpty())
        return SOAP_OK;   // no auth id: the login failed
    reply->authId = text(authId.toUtf8());
    reply->homeFolderId = text(user.homeFolderId.toUtf8());
    reply->homeFolderName = text(user.homeFolderName.toUtf8());
    // A successful login carries an error object of type 0, whereas a refused one has neither an
    // error nor an auth id. The other operations leave error null on success.
    reply->error = error(0, 0, "");
    return SOAP_OK;
}

// Needs no auth id, so a client can list the volumes before it logs in.
int SimReportService::getSystemVolumeNames(qb__Header *, qb__GetSystemVolumeNamesRequest *,
                                           struct qb__getSystemVolumeNamesResponse &result)
{
    if (options_.fault)
        return soap_receiverfault("Simulated fault", nullptr);
    qb__GetSystemVolumeNamesResponse *reply = soap_new_qb__GetSystemVolumeNamesResponse(this);
    result.getSystemVolumeNamesReturn = reply;
    if ((reply->error = injectedError()))
        return SOAP_OK;
    const QStringList names = store_.volumes();
    ArrayOf_xsd_string *list = soap_new_ArrayOf_xsd_string(this);
    list->__size = int(names.size());
    // The extra slot keeps the allocation above zero bytes when there are no volumes; __size alone
    // says how many entries count.
    list->__ptr = static_cast<char **>(soap_malloc(this, sizeof(char *) * size_t(names.size() + 1)));
    for (int i = 0; i < names.size(); ++i)
        list->__ptr[i] = text(names.at(i).toUtf8());
    reply->volumeNameList = list;
    reply->systemName = text("report-sim");
    return SOAP_OK;
}

int SimReportService::uploadFile(qb__Header *header, qb__UploadFileRequest *request,
                                 struct qb__uploadFileResponse &result)
{
    if (options_.fault)
        return soap_receiverfault("Simulated fault", nullptr);
    qb__CreateQBObjectResponse *reply = soap_new_qb__CreateQBObjectResponse(this);
    result.uploadFileReturn = reply;
    if ((reply->error = injectedError()))
        return SOAP_OK;
    // Checks run from session to file name to folder, and the first failure decides the error;
    // nothing is stored until all three pass.
    if (!authorized(header)) {
        reply->error = error(1, 401, "未登录");
        return SOAP_OK;
    }
    if (!request || !request->newFile || !request->newFile->name) {
        reply->error = error(2, 400, "缺少文件");
        return SOAP_OK;
    }
    const qb__NewFile *nf = request->newFile;
    // A missing parentId is looked up as an empty id, so it is refused unless the fixture has such
    // a folder.
    if (!store_.hasFolder(fromUtf8(nf->parentId))) {
        reply->error = error(2, 404, "目录不存在");
        return SOAP_OK;
    }
    // An upload without content is accepted and stored as an empty file.
    QByteArray content;
    // QByteArray copies the bytes, which is needed because the store outlives the context memory
    // they come from.
    if (request->content && request->content->contentData.__ptr)
        content = QByteArray(reinterpret_cast<const char *>(request->content->contentData.__ptr),
                             request->content->contentData.__size);
    const ReportStore::File &file = store_.upload(fromUtf8(nf->name), fromUtf8(nf->parentId),
                                                  fromUtf8(nf->description), fromUtf8(nf->accessType),
                                                  nf->replaceExisting, content);
    reply->returnId = text(file.id.toUtf8());
    return SOAP_OK;
}

int SimReportService::downloadFile(qb__Header *header, qb__SelectQBObjectsRequest *request,
                                   struct qb__downloadFileResponse &result)
{
    if (options_.fault)
        return soap_receiverfault("Simulated fault", nullptr);
    qb__SelectQBObjectsResponse *reply = soap_new_qb__SelectQBObjectsResponse(this);
    result.downloadFileReturn = reply;
    if ((reply->error = injectedError()))
        return SOAP_OK;
    if (!authorized(header)) {
        reply->error = error(1, 401, "未登录");
        return SOAP_OK;
    }
    // A null request takes the same path as an unknown id and is answered with 404.
    const ReportStore::File *file = request ? store_.file(fromUtf8(request->id)) : nullptr;
    if (!file) {
        reply->error = error(2, 404, "文件不存在");
        return SOAP_OK;
    }
    qb__FileProperty *item = soap_new_qb__FileProperty(this);
    item->id = text(file->id.toUtf8());
    item->name = text(file->name.toUtf8());
    item->parentId = text(file->parentId.toUtf8());
    // The version is the number of stored versions: after two uploads without replacement it is 2,
    // and the bytes sent are those of the second.
    item->version = int(file->versions.size());
    item->size = file->versions.last().size();
    if (!file->accessType.isEmpty())
        item->accessType = text(file->accessType.toUtf8());
    qb__Attachment *content = soap_new_qb__Attachment(this);
    const QByteArray &bytes = file->versions.last();
    content->contentLength = bytes.size();
    content->contentData.__size = int(bytes.size());
    // One byte more than the content, so that an empty file still gets a real buffer; __size holds
    // the true length.
    content->contentData.__ptr = static_cast<unsigned char *>(soap_malloc(this, size_t(bytes.size()) + 1));
    memcpy(content->contentData.__ptr, bytes.constData(), size_t(bytes.size()));
    item->content = content;
    ArrayOf_qb_QBObject *items = soap_new_ArrayOf_qb_QBObject(this);
    items->__size = 1;
    items->__ptr = static_cast<qb__QBObject **>(soap_malloc(this, sizeof(qb__QBObject *)));
    items->__ptr[0] = item;
    reply->items = items;
    reply->itemCount = 1;
    return SOAP_OK;
}

// The children of propExt.parentFolderId: folders carry the file type
// "folder", files "file".
int SimReportService::selectQBObjects(qb__Header *header, qb__SelectQBObjectsRequest *request,
                                      struct qb__selectQBObjectsResponse &result)
{
    if (options_.fault)
        return soap_receiverfault("Simulated fault", nullptr);
    qb__SelectQBObjectsResponse *reply = soap_new_qb__SelectQBObjectsResponse(this);
    result.selectQBObjectsReturn = reply;
    if ((reply->error = injectedError()))
        return SOAP_OK;
    if (!authorized(header)) {
        reply->error = error(1, 401, "未登录");
        return SOAP_OK;
    }
    if (!request || !request->propExt || !request->propExt->parentFolderId) {
        reply->error = error(2, 400, "缺少目录");
        return SOAP_OK;
    }
    // The folder's existence is not checked: an unknown id yields an empty list and itemCount 0,
    // not an error.
    const QString parentId = fromUtf8(request->propExt->parentFolderId);
    const QList<ReportStore::Child> children = store_.children(parentId);
    ArrayOf_qb_QBObject *items = soap_new_ArrayOf_qb_QBObject(this);
    items->__size = int(children.size());
    items->__ptr = static_cast<qb__QBObject **>(soap_malloc(this, sizeof(qb__QBObject *) * size_t(children.size() + 1)));
    for (int i = 0; i < children.size(); ++i) {
        qb__FileProperty *item = soap_new_qb__FileProperty(this);
        item->id = text(children.at(i).id.toUtf8());
        item->name = text(children.at(i).name.toUtf8());
        item->parentId = text(parentId.toUtf8());
        item->fileTypeName = text(children.at(i).folder ? "folder" : "file");
        items->__ptr[i] = item;
    }
    reply->items = items;
    reply->itemCount = int(children.size());
    return SOAP_OK;
}

int SimReportService::updateQBObject(qb__Header *header, qb__UpdateQBObjectRequest *request,
                                     struct qb__updateQBObjectResponse &result)
{
    if (options_.fault)
        return soap_receiverfault("Simulated fault", nullptr);
    qb__OperationResponse *reply = soap_new_qb__OperationResponse(this);
    result.updateQBObjectReturn = reply;
    if ((reply->error = injectedError()))
        return SOAP_OK;
    if (!authorized(header)) {
        reply->error = error(1, 401, "未登录");
        return SOAP_OK;
    }
    // A null request or another kind of update gives null here and ends in the 404 answer below.
    auto *update = dynamic_cast<qb__UpdateFileRequest *>(request);
    // The id names the file when it is given; else its name does.
    ReportStore::File *file = nullptr;
    // An id that is given but unknown does not fall back to the name.
    if (update)
        file = update->id ? store_.fileWithId(fromUtf8(update->id)) : store_.fileNamed(fromUtf8(update->name));
    if (!file) {
        reply->error = error(2, 404, "文件不存在");
        return SOAP_OK;
    }
    // Content is always appended as a new version, never written over the latest. When the flag or
    // the content is absent nothing changes, yet the reply still counts one operation.
    if (update->updateContent && update->content) {
        const xsd__base64Binary &data = update->content->contentData;
        file->versions.append(data.__ptr ? QByteArray(reinterpret_cast<const char *>(data.__ptr), data.__size)
                                         : QByteArray());
    }
    reply->operateCount = 1;
    return SOAP_OK;
}
