#pragma once

#include <cstdint>
#include <cstdio>
#include <ostream>

#include "replyguard.h"
#include "soapQBServiceProxy.h"

// Bounds of one call. A report server that is slow, silent or sends too much
// ends the call with an error instead of holding the designer's window.
// Times are in milliseconds; 0 leaves that bound off.
struct ReportServiceLimits {
    int connectTimeoutMs = 10000;      // connecting to the server
    int sendTimeoutMs = 30000;         // the server not taking request bytes
    int receiveTimeoutMs = 60000;      // no reply bytes for this long
    int transferTimeoutMs = 300000;    // the whole exchange, however it trickles (whole seconds)
    std::uint64_t maxReplyBytes = 256ull << 20;  // reply size, HTTP header included
    unsigned maxNesting = 200;         // XML nesting depth of a reply
    size_t maxItems = 100000;          // entries of one array in a reply
};

// The client of the report server's SOAP service. One method per operation
// (login, getSystemVolumeNames, uploadFile, ...) takes the request parts and
// a response wrapper and returns 0 when a response was read, a gSOAP error
// code otherwise. Everything a call deserializes belongs to this object and
// stays valid until it is destroyed.
//
// Replies are read strictly from construction on: an element the layout does
// not name or a missing value field fails the call. A call also fails on an
// HTTP status other than 200, a document type declaration, an entity other
// than the predefined and numeric ones, and a reply over the bounds of
// limits(). The endpoint (soap_endpoint) belongs to the caller; when none is
// set the built-in default is used.
class ReportServiceProxy : public QBServiceProxy {
public:
    ReportServiceProxy();                              // UTF-8 strings in and out, canonical output
    explicit ReportServiceProxy(const struct soap &context);
    explicit ReportServiceProxy(soap_mode mode);
    ReportServiceProxy(soap_mode inputMode, soap_mode outputMode);
    ~ReportServiceProxy() override;
    ReportServiceProxy(const ReportServiceProxy &) = delete;
    ReportServiceProxy &operator=(const ReportServiceProxy &) = delete;

    // Sets both modes (strict input always added), clears the endpoint and
    // installs the namespace table, the reply checks and the limits.
    virtual void Initialize(soap_mode inputMode, soap_mode outputMode);
    virtual void ClearSoapHeader();
    virtual SOAP_ENV__Fault *GetFault();
    virtual const char *GetFaultString();
    virtual const char *GetFaultDetail();
    virtual int CloseConnection();
    virtual void PrintFault(FILE *stream);
    virtual void StreamFault(std::ostream &stream);
    virtual char *FormatFault(char *buffer, size_t size);

    // A copy and a reset keep the modes, the reply checks and the limits.
    ReportServiceProxy *copy() override;
    void reset() override;

    const ReportServiceLimits &limits() const { return limits_; }
    void setLimits(const ReportServiceLimits &limits);

    // The built-in endpoint used while none is set.
    static const char *defaultEndpoint();

private:
    static int parseHttp(struct soap *soap);
    static int checkReceived(struct soap *soap, const char *data, size_t length);
    static int beginReceive(struct soap *soap);
    static int finishReceive(struct soap *soap);
    void installChecks();

    ReportServiceLimits limits_;
    ReplyGuard guard_;
};
