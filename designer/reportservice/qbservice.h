// The report server's SOAP service as the designer sees it. soapcpp2 reads this
// file at build time and writes the message types, their serializers, the
// client proxy QBServiceProxy (ReportServiceProxy builds on it) and the server
// skeleton the simulated report server uses.
//
// The namespace URIs and the default endpoint are our own: the server defines
// its own values in its service description, and the designer always sets the
// endpoint before it calls.

//gsoap qb service name: QBService
//gsoap qb service style: rpc
//gsoap qb service encoding: encoded
//gsoap qb service namespace: urn:tavimo:qbservice
//gsoap qb service location: http://127.0.0.1:8080/QBService/services/QBService
//gsoap qb schema namespace: urn:tavimo:qbservice
//gsoap qb schema form: unqualified
//gsoap db schema namespace: urn:tavimo:qbservice:db
//gsoap bdo schema namespace: urn:tavimo:qbservice:bdo
//gsoap ns1 schema namespace: urn:tavimo:qbservice:writeback
//gsoap ns2 schema namespace: urn:tavimo:qbservice:datasocket
//gsoap ns3 schema namespace: urn:tavimo:qbservice:batchprint
//gsoap ns5 schema namespace: urn:tavimo:qbservice:scheduler
//gsoap ns6 schema namespace: urn:tavimo:qbservice:olapscheduler
//gsoap ns7 schema namespace: urn:tavimo:qbservice:aggregate
//gsoap ns8 schema namespace: urn:tavimo:qbservice:reportpaper

typedef LONG64 xsd__long;

class xsd__base64Binary {
public:
    unsigned char *__ptr;
    int __size;
};

class qb__QBParameter;
class qb__QBObject;
class qb__Privilege;
class qb__FileParameter;
class qb__Condition;
class qb__QBObjectPath;
class qb__UserFileSecurity;
class qb__GroupFileSecurity;
class qb__ExecuteBDORequest;
class qb__ExecuteBDOResponse;

// SOAP-encoded arrays: SOAP-ENC:Array with an arrayType, entries named "item".
class ArrayOf_xsd_string { public: char **__ptr; int __size; };
class ArrayOf_qb_QBParameter { public: qb__QBParameter **__ptr; int __size; };
class ArrayOf_qb_QBObject { public: qb__QBObject **__ptr; int __size; };
class ArrayOf_qb_Privilege { public: qb__Privilege **__ptr; int __size; };
class ArrayOf_qb_FileParameter { public: qb__FileParameter **__ptr; int __size; };
class ArrayOf_qb_Condition { public: qb__Condition **__ptr; int __size; };
class ArrayOf_qb_QBObjectPath { public: qb__QBObjectPath **__ptr; int __size; };
class ArrayOf_qb_UserFileSecurity { public: qb__UserFileSecurity **__ptr; int __size; };
class ArrayOf_qb_GroupFileSecurity { public: qb__GroupFileSecurity **__ptr; int __size; };
class ArrayOf_qb_ExecuteBDORequest { public: qb__ExecuteBDORequest **__ptr; int __size; };
class ArrayOf_qb_ExecuteBDOResponse { public: qb__ExecuteBDOResponse **__ptr; int __size; };

class qb__Header {
public:
    char *authId;
    char *targetVolume;
};

class qb__ServerError {
public:
    char *errorInfo;
    int errorType;
    ArrayOf_xsd_string *errorLog;
    char *errorFile;
    int errorId;
};

class qb__BaseRequest {
public:
    ArrayOf_qb_QBParameter *extraParams;
};

class qb__BaseResponse {
public:
    qb__ServerError *error;
    ArrayOf_qb_QBParameter *extraParas;
};

class qb__QBObject {
public:
    char *volumeId;
    ArrayOf_qb_QBParameter *objectParams;
    char *name;
    char *id;
    char *alias;
};

class qb__QBParameter : public qb__QBObject {
public:
    char *value;
    char *parentId;
    char *defaultValue;
    int type;
    char *title;
    int parentClass;
    char *selectList;
};

class qb__FileParameter : public qb__QBObject {
public:
    char *value;
    char *parentId;
    char *defaultValue;
    int type;
    char *title;
    int parentClass;
    char *selectList;
};

class qb__User : public qb__QBObject {
public:
    char *password;
    char *homeFolderId;
    int type;
    char *extra;
    char *encryptedPwd;
    char *homeFolderName;
    int status;
    bool loginDisabled;
    char *emailAddress;
    char *description;
};

class qb__Volume : public qb__QBObject {
public:
    char *owner;
    char *backupOwner;
    char *extra;
    bool online;
    char *descript;
};

class qb__Privilege : public qb__QBObject {
public:
    int type;
    char *description;
};

class qb__Attachment : public qb__QBObject {
public:
    xsd__long contentLength;
    xsd__base64Binary contentData;
    char *contentString;
};

class qb__FileType : public qb__QBObject {
public:
    ArrayOf_qb_FileParameter *defaultParams;
    int type;
    char *shortcut;
    char *description;
};

class qb__FileProperty : public qb__QBObject {
public:
    char *fileTypeName;
    int everyonePermissions;
    xsd__long timeStamp;
    char *lastModifier;
    xsd__long lastModified;
    xsd__long size;
    char *versionName;
    char *accessType;
    int currentUserPermissions;
    char *parentId;
    char *owner;
    char *category;
    qb__Attachment *content;
    int version;
    qb__FileType *fileType;
    char *paramsString;
    ArrayOf_qb_FileParameter *fileTypeParams;
    int tag;
    char *description;
};

class qb__NewFile : public qb__FileProperty {
public:
    xsd__long maxVersions;
    xsd__long versionStrategy;
    char *versioning;
    bool replaceExisting;
};

class qb__UserFileSecurity : public qb__QBObject {
public:
    bool readable;
    bool executable;
    bool writable;
    char *userId;
    bool grantable;
    bool deletable;
    bool visible;
    char *fileId;
};

class qb__GroupFileSecurity : public qb__QBObject {
public:
    bool readable;
    bool executable;
    bool writable;
    bool grantable;
    bool deletable;
    char *groupId;
    bool visible;
    char *fileId;
};

class qb__ServerVersionInformation {
public:
    char *osPatch;
    char *osVersion;
    char *serverBuild;
    char *osName;
    double serverVersion;
    char *vmVersion;
    char *vmName;
    char *vmVendor;
};

class qb__Condition {
public:
    char *match;
    ArrayOf_xsd_string *matchList;
    char *operator_;
    char *propertyName;
    char *boundSymbol;
};

class qb__PropertyExt {
public:
    char *objectPathSeparator;
    char *parentFolderId;
};

class qb__QBObjectPath {
public:
    char *pathBaseOnName;
    char *pathBaseOnAlias;
    char *separator;
    char *pathBaseOnId;
    char *name;
    char *id;
};

class qb__ResponsePropExt {
public:
    ArrayOf_qb_QBObjectPath *objectPaths;
    ArrayOf_qb_QBObject *items;
};

class qb__LoginRequest : public qb__BaseRequest {
public:
    char *password;
    double clientVersion;
    char *sourceId;
    char *user;
    char *extraInfo;
    char *clientName;
    char *encryptedPwd;
    int sourceType;
};

class qb__LoginResponse : public qb__BaseResponse {
public:
    qb__User *user;
    char *homeFolderId;
    qb__Volume *loginVolume;
    ArrayOf_qb_Privilege *privileges;
    char *authId;
    char *homeFolderName;
    ArrayOf_xsd_string *groupIdList;
};

class qb__GetSystemVolumeNamesRequest : public qb__BaseRequest {
public:
    bool onlineOnly;
};

class qb__GetSystemVolumeNamesResponse : public qb__BaseResponse {
public:
    char *systemDesciption;
    ArrayOf_xsd_string *volumeNameList;
    qb__ServerVersionInformation *serverVersionInformation;
    char *systemName;
};

class qb__UploadFileRequest : public qb__BaseRequest {
public:
    qb__Attachment *content;
    qb__NewFile *newFile;
};

class qb__CreateQBObjectResponse : public qb__BaseResponse {
public:
    char *returnId;
    qb__QBObject *returnObject;
};

class qb__SelectQBObjectsRequest : public qb__BaseRequest {
public:
    ArrayOf_qb_Condition *conditionList;
    int qbObjectType;
    int mode;
    qb__PropertyExt *propExt;
    ArrayOf_xsd_string *idList;
    ArrayOf_xsd_string *nameList;
    char *name;
    qb__Condition *condition;
    char *id;
};

class qb__SelectQBObjectsResponse : public qb__BaseResponse {
public:
    int itemCount;
    qb__ResponsePropExt *responsePropExt;
    ArrayOf_qb_QBObject *items;
};

class qb__UpdateQBObjectRequest : public qb__SelectQBObjectsRequest {
public:
    ArrayOf_qb_QBParameter *updateOptions;
    qb__QBObject *attributes;
};

class qb__UpdateFileRequest : public qb__UpdateQBObjectRequest {
public:
    ArrayOf_qb_GroupFileSecurity *grantGroupPermissions;
    ArrayOf_qb_GroupFileSecurity *revokeGroupPermissions;
    bool updateContent;
    ArrayOf_qb_GroupFileSecurity *setGroupPermissions;
    qb__Attachment *content;
    ArrayOf_qb_UserFileSecurity *setUserPermissions;
    ArrayOf_qb_UserFileSecurity *grantUserPermissions;
    ArrayOf_qb_UserFileSecurity *revokeUserPermissions;
};

class qb__OperationResponse : public qb__BaseResponse {
public:
    int operateCount;
};

// Request and response types of the operations the designer does not call:
// only their base fields are known here.
class qb__FileOperationRequest : public qb__BaseRequest { };
class qb__CopyFileResponse : public qb__BaseResponse { };
class qb__CreateFolderRequest : public qb__BaseRequest { };
class qb__GetFolderItemsRequest : public qb__BaseRequest { };
class qb__GetFilePropertyRequest : public qb__BaseRequest { };
class qb__GetFilePropertyResponse : public qb__BaseResponse { };
class qb__CreateQBObjectRequest : public qb__BaseRequest { };
class qb__DeleteQBObjectRequest : public qb__BaseRequest { };
class qb__DbQueryRequest : public qb__BaseRequest { };
class qb__DbQueryResponse : public qb__BaseResponse { };
class qb__DbStructsRequest : public qb__BaseRequest { };
class qb__DbStructsResponse : public qb__BaseResponse { };
class qb__DbDetailStructsRequest : public qb__BaseRequest { };
class qb__DbDetailStructsResponse : public qb__BaseResponse { };
class qb__DbSchemasRequest : public qb__BaseRequest { };
class qb__DbSchemasResponse : public qb__BaseResponse { };
class qb__ExecuteReportRequest : public qb__BaseRequest { };
class qb__ExecuteReportResponse : public qb__BaseResponse { };
class qb__GetReportParamResponse : public qb__BaseResponse { };
class qb__GetGroupFileSecurityRequest : public qb__BaseRequest { };
class qb__GetUserFileSecurityRequest : public qb__BaseRequest { };
class qb__SelectBDOsResponseDep : public qb__BaseResponse { };
class qb__BackupDataRequest : public qb__BaseRequest { };
class qb__BackupDataResponse : public qb__BaseResponse { };
class qb__ExecuteBDORequestDep : public qb__BaseRequest { };
class qb__ExecuteBDOResponseDep : public qb__BaseResponse { };
class qb__ExecuteBDORequest : public qb__BaseRequest { };
class qb__ExecuteBDOResponse : public qb__BaseResponse { };
class qb__SendDataRequest : public qb__BaseRequest { };
class qb__SendDataResponse : public qb__BaseResponse { };
class qb__GetSchemaNamesRequest : public qb__BaseRequest { };
class qb__GetSchemaNamesResponse : public qb__BaseResponse { };
class qb__LoadReportsRequest : public qb__BaseRequest { };
class qb__LoadReportsResponse : public qb__BaseResponse { };
class qb__UpdateBusinessUserRightsRequest : public qb__BaseRequest { };
class qb__UpdateBusinessUserRightsResponse : public qb__BaseResponse { };
class qb__WriteBDADataRequest : public qb__BaseRequest { };
class qb__WriteBDADataResponse : public qb__BaseResponse { };
class qb__BDSElectrificationRequest : public qb__BaseRequest { };
class qb__GetBDOQuerySqlRequest : public qb__BaseRequest { };
class qb__GetBDOQuerySqlResponse : public qb__BaseResponse { };
class qb__CreateFiles4BatchPrintRequest : public qb__BaseRequest { };
class qb__CreateFiles4BatchPrintResponse : public qb__BaseResponse { };
class qb__GetFileCreationProgressRequest : public qb__BaseRequest { };
class qb__GetFileCreationProgressResponse : public qb__BaseResponse { };
class qb__InvokeSchedulerJobRequest : public qb__BaseRequest { };
class qb__InvokeSchedulerJobResponse : public qb__BaseResponse { };

// The operations, in the service's order. Each response wrapper holds the one
// returned part. Every call sends an empty quoted SOAPAction.
//gsoap qb service method-action: createDirectory ""
//gsoap qb service method-action: copyFile ""
//gsoap qb service method-action: login ""
//gsoap qb service method-action: moveFile ""
//gsoap qb service method-action: getSystemVolumeNames ""
//gsoap qb service method-action: createFolder ""
//gsoap qb service method-action: uploadFile ""
//gsoap qb service method-action: downloadFile ""
//gsoap qb service method-action: getFolderItems ""
//gsoap qb service method-action: getFileProperty ""
//gsoap qb service method-action: createQBObject ""
//gsoap qb service method-action: selectQBObjects ""
//gsoap qb service method-action: deleteQBObject ""
//gsoap qb service method-action: updateQBObject ""
//gsoap qb service method-action: dbQuery ""
//gsoap qb service method-action: dbStructs ""
//gsoap qb service method-action: dbDetailStructs ""
//gsoap qb service method-action: dbSchemas ""
//gsoap qb service method-action: executeReport ""
//gsoap qb service method-action: getReportParam ""
//gsoap qb service method-action: getGroupFileSecurity ""
//gsoap qb service method-action: getUserFileSecurity ""
//gsoap qb service method-action: selectBDOsDep ""
//gsoap qb service method-action: backupData ""
//gsoap qb service method-action: executeBDODep ""
//gsoap qb service method-action: executeBDO ""
//gsoap qb service method-action: sendReportData ""
//gsoap qb service method-action: getSchemaNames ""
//gsoap qb service method-action: loadReports ""
//gsoap qb service method-action: executeBDOs ""
//gsoap qb service method-action: updateBusinessUserRights ""
//gsoap qb service method-action: writeBDAData ""
//gsoap qb service method-action: dataSocketElectrification ""
//gsoap qb service method-action: getBDOQuerySql ""
//gsoap qb service method-action: createFiles4BatchPrint ""
//gsoap qb service method-action: getFileCreationProgress4BatchPint ""
//gsoap qb service method-action: readRepositoriesMetaXml ""
//gsoap qb service method-action: saveRepositoriesMeta ""
//gsoap qb service method-action: deleteDirectory ""
//gsoap qb service method-action: getTransformations ""
//gsoap qb service method-action: readTransMetaXml ""
//gsoap qb service method-action: saveTransMeta ""
//gsoap qb service method-action: removeTransMeta ""
//gsoap qb service method-action: executeTrans ""
//gsoap qb service method-action: invokeSchedulerJob ""
struct qb__createDirectoryResponse { bool createDirectoryReturn; };
int qb__createDirectory(char *RepositoryName, char *dirPath, struct qb__createDirectoryResponse &result);
struct qb__copyFileResponse { qb__CopyFileResponse *copyFileReturn; };
int qb__copyFile(qb__Header *header, qb__FileOperationRequest *request, struct qb__copyFileResponse &result);
struct qb__loginResponse { qb__LoginResponse *loginReturn; };
int qb__login(qb__Header *header, qb__LoginRequest *request, struct qb__loginResponse &result);
struct qb__moveFileResponse { qb__OperationResponse *moveFileReturn; };
int qb__moveFile(qb__Header *header, qb__FileOperationRequest *request, struct qb__moveFileResponse &result);
struct qb__getSystemVolumeNamesResponse { qb__GetSystemVolumeNamesResponse *getSystemVolumeNamesReturn; };
int qb__getSystemVolumeNames(qb__Header *header, qb__GetSystemVolumeNamesRequest *request, struct qb__getSystemVolumeNamesResponse &result);
struct qb__createFolderResponse { qb__CreateQBObjectResponse *createFolderReturn; };
int qb__createFolder(qb__Header *header, qb__CreateFolderRequest *request, struct qb__createFolderResponse &result);
struct qb__uploadFileResponse { qb__CreateQBObjectResponse *uploadFileReturn; };
int qb__uploadFile(qb__Header *header, qb__UploadFileRequest *request, struct qb__uploadFileResponse &result);
struct qb__downloadFileResponse { qb__SelectQBObjectsResponse *downloadFileReturn; };
int qb__downloadFile(qb__Header *header, qb__SelectQBObjectsRequest *request, struct qb__downloadFileResponse &result);
struct qb__getFolderItemsResponse { qb__SelectQBObjectsResponse *getFolderItemsReturn; };
int qb__getFolderItems(qb__Header *header, qb__GetFolderItemsRequest *request, struct qb__getFolderItemsResponse &result);
struct qb__getFilePropertyResponse { qb__GetFilePropertyResponse *getFilePropertyReturn; };
int qb__getFileProperty(qb__Header *header, qb__GetFilePropertyRequest *request, struct qb__getFilePropertyResponse &result);
struct qb__createQBObjectResponse { qb__CreateQBObjectResponse *createQBObjectReturn; };
int qb__createQBObject(qb__Header *header, qb__CreateQBObjectRequest *request, struct qb__createQBObjectResponse &result);
struct qb__selectQBObjectsResponse { qb__SelectQBObjectsResponse *selectQBObjectsReturn; };
int qb__selectQBObjects(qb__Header *header, qb__SelectQBObjectsRequest *request, struct qb__selectQBObjectsResponse &result);
struct qb__deleteQBObjectResponse { qb__OperationResponse *deleteQBObjectReturn; };
int qb__deleteQBObject(qb__Header *header, qb__DeleteQBObjectRequest *request, struct qb__deleteQBObjectResponse &result);
struct qb__updateQBObjectResponse { qb__OperationResponse *updateQBObjectReturn; };
int qb__updateQBObject(qb__Header *header, qb__UpdateQBObjectRequest *request, struct qb__updateQBObjectResponse &result);
struct qb__dbQueryResponse { qb__DbQueryResponse *dbQueryReturn; };
int qb__dbQuery(qb__Header *header, qb__DbQueryRequest *request, struct qb__dbQueryResponse &result);
struct qb__dbStructsResponse { qb__DbStructsResponse *dbStructsReturn; };
int qb__dbStructs(qb__Header *header, qb__DbStructsRequest *request, struct qb__dbStructsResponse &result);
struct qb__dbDetailStructsResponse { qb__DbDetailStructsResponse *dbDetailStructsReturn; };
int qb__dbDetailStructs(qb__Header *header, qb__DbDetailStructsRequest *request, struct qb__dbDetailStructsResponse &result);
struct qb__dbSchemasResponse { qb__DbSchemasResponse *dbSchemasReturn; };
int qb__dbSchemas(qb__Header *header, qb__DbSchemasRequest *request, struct qb__dbSchemasResponse &result);
struct qb__executeReportResponse { qb__ExecuteReportResponse *executeReportReturn; };
int qb__executeReport(qb__Header *header, qb__ExecuteReportRequest *request, struct qb__executeReportResponse &result);
struct qb__getReportParamResponse { qb__GetReportParamResponse *getReportParamReturn; };
int qb__getReportParam(qb__Header *header, qb__ExecuteReportRequest *request, struct qb__getReportParamResponse &result);
struct qb__getGroupFileSecurityResponse { qb__SelectQBObjectsResponse *getGroupFileSecurityReturn; };
int qb__getGroupFileSecurity(qb__Header *header, qb__GetGroupFileSecurityRequest *request, struct qb__getGroupFileSecurityResponse &result);
struct qb__getUserFileSecurityResponse { qb__SelectQBObjectsResponse *getUserFileSecurityReturn; };
int qb__getUserFileSecurity(qb__Header *header, qb__GetUserFileSecurityRequest *request, struct qb__getUserFileSecurityResponse &result);
struct qb__selectBDOsDepResponse { qb__SelectBDOsResponseDep *selectBDOsDepReturn; };
int qb__selectBDOsDep(qb__Header *header, qb__SelectQBObjectsRequest *request, struct qb__selectBDOsDepResponse &result);
struct qb__backupDataResponse { qb__BackupDataResponse *backupDataReturn; };
int qb__backupData(qb__Header *header, qb__BackupDataRequest *request, struct qb__backupDataResponse &result);
struct qb__executeBDODepResponse { qb__ExecuteBDOResponseDep *executeBDODepReturn; };
int qb__executeBDODep(qb__Header *header, qb__ExecuteBDORequestDep *request, struct qb__executeBDODepResponse &result);
struct qb__executeBDOResponse { qb__ExecuteBDOResponse *executeBDOReturn; };
int qb__executeBDO(qb__Header *header, qb__ExecuteBDORequest *request, struct qb__executeBDOResponse &result);
struct qb__sendReportDataResponse { qb__SendDataResponse *sendReportDataReturn; };
int qb__sendReportData(qb__SendDataRequest *request, struct qb__sendReportDataResponse &result);
struct qb__getSchemaNamesResponse { qb__GetSchemaNamesResponse *getSchemaNamesReturn; };
int qb__getSchemaNames(qb__Header *header, qb__GetSchemaNamesRequest *request, struct qb__getSchemaNamesResponse &result);
struct qb__loadReportsResponse { qb__LoadReportsResponse *loadReportsReturn; };
int qb__loadReports(qb__Header *header, qb__LoadReportsRequest *request, struct qb__loadReportsResponse &result);
struct qb__executeBDOsResponse { ArrayOf_qb_ExecuteBDOResponse *executeBDOsReturn; };
int qb__executeBDOs(qb__Header *header, ArrayOf_qb_ExecuteBDORequest *request, struct qb__executeBDOsResponse &result);
struct qb__updateBusinessUserRightsResponse { qb__UpdateBusinessUserRightsResponse *updateBusinessUserRightsReturn; };
int qb__updateBusinessUserRights(qb__Header *header, qb__UpdateBusinessUserRightsRequest *request, struct qb__updateBusinessUserRightsResponse &result);
struct qb__writeBDADataResponse { qb__WriteBDADataResponse *writeBDADataReturn; };
int qb__writeBDAData(qb__Header *header, qb__WriteBDADataRequest *request, struct qb__writeBDADataResponse &result);
struct qb__dataSocketElectrificationResponse { qb__OperationResponse *dataSocketElectrificationReturn; };
int qb__dataSocketElectrification(qb__Header *header, qb__BDSElectrificationRequest *request, struct qb__dataSocketElectrificationResponse &result);
struct qb__getBDOQuerySqlResponse { qb__GetBDOQuerySqlResponse *getBDOQuerySqlReturn; };
int qb__getBDOQuerySql(qb__Header *header, qb__GetBDOQuerySqlRequest *request, struct qb__getBDOQuerySqlResponse &result);
struct qb__createFiles4BatchPrintResponse { qb__CreateFiles4BatchPrintResponse *createFiles4BatchPrintReturn; };
int qb__createFiles4BatchPrint(qb__Header *header, qb__CreateFiles4BatchPrintRequest *request, struct qb__createFiles4BatchPrintResponse &result);
struct qb__getFileCreationProgress4BatchPintResponse { qb__GetFileCreationProgressResponse *getFileCreationProgress4BatchPintReturn; };
int qb__getFileCreationProgress4BatchPint(qb__Header *header, qb__GetFileCreationProgressRequest *request, struct qb__getFileCreationProgress4BatchPintResponse &result);
struct qb__readRepositoriesMetaXmlResponse { char *readRepositoriesMetaXmlReturn; };
int qb__readRepositoriesMetaXml(struct qb__readRepositoriesMetaXmlResponse &result);
struct qb__saveRepositoriesMetaResponse { bool saveRepositoriesMetaReturn; };
int qb__saveRepositoriesMeta(char *xml, struct qb__saveRepositoriesMetaResponse &result);
struct qb__deleteDirectoryResponse { bool deleteDirectoryReturn; };
int qb__deleteDirectory(char *RepositoryName, char *dirPath, struct qb__deleteDirectoryResponse &result);
struct qb__getTransformationsResponse { ArrayOf_xsd_string *getTransformationsReturn; };
int qb__getTransformations(char *RepositoryName, char *dirPath, struct qb__getTransformationsResponse &result);
struct qb__readTransMetaXmlResponse { char *readTransMetaXmlReturn; };
int qb__readTransMetaXml(char *RepositoryName, char *transName, struct qb__readTransMetaXmlResponse &result);
struct qb__saveTransMetaResponse { bool saveTransMetaReturn; };
int qb__saveTransMeta(char *RepositoryName, char *xml, struct qb__saveTransMetaResponse &result);
struct qb__removeTransMetaResponse { bool removeTransMetaReturn; };
int qb__removeTransMeta(char *RepositoryName, char *transName, struct qb__removeTransMetaResponse &result);
struct qb__executeTransResponse { };
int qb__executeTrans(char *xmlTransMeta, struct qb__executeTransResponse &result);
struct qb__invokeSchedulerJobResponse { qb__InvokeSchedulerJobResponse *invokeSchedulerJobReturn; };
int qb__invokeSchedulerJob(qb__Header *header, qb__InvokeSchedulerJobRequest *request, struct qb__invokeSchedulerJobResponse &result);
