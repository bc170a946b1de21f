#pragma once

#include <QByteArray>

#include "soapQBServiceService.h"

class ReportStore;

// The six operations the designer calls, answered from the store; every
// other operation answers with a Fault. One object serves one request.
class SimReportService : public QBServiceService {
public:
    struct Options {
        int serverErrorType = 0;   // answer every operation with this errorType (0: none)
        bool fault = false;        // answer every operation with a SOAP Fault
    };

    SimReportService(ReportStore &store, const Options &options);

    // Reads one HTTP request and returns the whole HTTP response gSOAP wrote.
    QByteArray serveRequest(const QByteArray &request);

    int login(qb__Header *header, qb__LoginRequest *request, struct qb__loginResponse &result) override;
    int getSystemVolumeNames(qb__Header *header, qb__GetSystemVolumeNamesRequest *request,
                             struct qb__getSystemVolumeNamesResponse &result) override;
    int uploadFile(qb__Header *header, qb__UploadFileRequest *request,
                   struct qb__uploadFileResponse &result) override;
    int downloadFile(qb__Header *header, qb__SelectQBObjectsRequest *request,
                     struct qb__downloadFileResponse &result) override;
    int selectQBObjects(qb__Header *header, qb__SelectQBObjectsRequest *request,
                        struct qb__selectQBObjectsResponse &result) override;
    int updateQBObject(qb__Header *header, qb__UpdateQBObjectRequest *request,
                       struct qb__updateQBObjectResponse &result) override;

private:
    qb__ServerError *error(int type, int id, const char *info, const char *file = nullptr);
    qb__ServerError *injectedError();
    bool authorized(const qb__Header *header) const;
    char *text(const QByteArray &utf8);

    ReportStore &store_;
    Options options_;
};
