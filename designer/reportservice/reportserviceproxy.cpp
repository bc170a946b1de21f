#include "reportserviceproxy.h"

#include <sys/socket.h>

extern SOAP_NMAC struct Namespace namespaces[];

namespace {

const soap_mode kInputMode = SOAP_C_UTFSTRING;
const soap_mode kOutputMode = SOAP_C_UTFSTRING | SOAP_XML_CANONICAL;

// gSOAP takes a positive time-out in seconds and a negative one in
// microseconds; milliseconds go in as the latter.
int toSoapTimeout(int ms)
{
    return ms > 0 ? -ms * 1000 : 0;
}

// The whole-transfer bound counts in seconds only (a negative value is not
// honoured), so it is rounded up to whole seconds.
int toSoapSeconds(int ms)
{
    return ms > 0 ? (ms + 999) / 1000 : 0;
}

// gSOAP's own HTTP header parser, taken from a fresh context: a context
// copied from a proxy already holds our parser in its place.
int (*defaultParser())(struct soap *)
{
    static int (*const parser)(struct soap *) = [] {
        struct soap fresh;
        soap_init(&fresh);
        int (*const f)(struct soap *) = fresh.fparse;
        soap_done(&fresh);
        return f;
    }();
    return parser;
}

ReportServiceProxy *proxyOf(struct soap *soap)
{
    return static_cast<ReportServiceProxy *>(soap);
}

}  // namespace

ReportServiceProxy::ReportServiceProxy()
    : QBServiceProxy(kInputMode, kOutputMode)
{
    Initialize(kInputMode, kOutputMode);
}

ReportServiceProxy::ReportServiceProxy(const struct soap &context)
    : QBServiceProxy(context)
{
    Initialize(context.imode, context.omode);
}

ReportServiceProxy::ReportServiceProxy(soap_mode mode)
    : QBServiceProxy(mode, mode)
{
    Initialize(mode, mode);
}

ReportServiceProxy::ReportServiceProxy(soap_mode inputMode, soap_mode outputMode)
    : QBServiceProxy(inputMode, outputMode)
{
    Initialize(inputMode, outputMode);
}

ReportServiceProxy::~ReportServiceProxy() = default;

void ReportServiceProxy::Initialize(soap_mode inputMode, soap_mode outputMode)
{
    soap_set_imode(this, inputMode | SOAP_XML_STRICT);
    soap_set_omode(this, outputMode);
    soap_endpoint = nullptr;
    soap_set_namespaces(this, ::namespaces);
    // A server that closes while a request is still going out must end the
    // call, not the program.
    socket_flags = MSG_NOSIGNAL;
    installChecks();
    setLimits(limits_);
}

void ReportServiceProxy::installChecks()
{
    fparse = parseHttp;
    fprepareinitrecv = beginReceive;
    fpreparerecv = checkReceived;
    fpreparefinalrecv = finishReceive;
}

ReportServiceProxy *ReportServiceProxy::copy()
{
    auto *other = new ReportServiceProxy(static_cast<const struct soap &>(*this));
    other->setLimits(limits_);
    other->soap_endpoint = soap_endpoint;
    return other;
}

void ReportServiceProxy::reset()
{
    const soap_mode inputMode = imode;
    const soap_mode outputMode = omode;
    QBServiceProxy::reset();
    Initialize(inputMode, outputMode);
}

void ReportServiceProxy::setLimits(const ReportServiceLimits &limits)
{
    limits_ = limits;
    connect_timeout = toSoapTimeout(limits.connectTimeoutMs);
    send_timeout = toSoapTimeout(limits.sendTimeoutMs);
    recv_timeout = toSoapTimeout(limits.receiveTimeoutMs);
    transfer_timeout = toSoapSeconds(limits.transferTimeoutMs);
    recv_maxlength = limits.maxReplyBytes;
    maxlevel = limits.maxNesting;
    maxoccurs = limits.maxItems;
}

const char *ReportServiceProxy::defaultEndpoint()
{
    return "http://127.0.0.1:8080/QBService/services/QBService";
}

void ReportServiceProxy::ClearSoapHeader()
{
    soap_noheader();
}

SOAP_ENV__Fault *ReportServiceProxy::GetFault()
{
    return soap_fault();
}

const char *ReportServiceProxy::GetFaultString()
{
    return soap_fault_string();
}

const char *ReportServiceProxy::GetFaultDetail()
{
    return soap_fault_detail();
}

int ReportServiceProxy::CloseConnection()
{
    return soap_close_socket();
}

void ReportServiceProxy::PrintFault(FILE *stream)
{
    soap_print_fault(stream);
}

void ReportServiceProxy::StreamFault(std::ostream &)
{
}

char *ReportServiceProxy::FormatFault(char *buffer, size_t size)
{
    return soap_sprint_fault(buffer, size);
}

int ReportServiceProxy::beginReceive(struct soap *soap)
{
    proxyOf(soap)->guard_.reset();
    return SOAP_OK;
}

int ReportServiceProxy::checkReceived(struct soap *soap, const char *data, size_t length)
{
    return proxyOf(soap)->guard_.feed(data, length) ? SOAP_OK : SOAP_SYNTAX_ERROR;
}

// Only 200 carries a reply. A 500 is read on, for the Fault it should hold,
// and refused at the end when none came; other codes end the call here.
int ReportServiceProxy::parseHttp(struct soap *soap)
{
    const int error = defaultParser()(soap);
    if (error != SOAP_OK)
        return error;
    if (soap->status != 200 && soap->status != 500)
        return SOAP_HTTP_ERROR;
    return SOAP_OK;
}

int ReportServiceProxy::finishReceive(struct soap *soap)
{
    if (proxyOf(soap)->guard_.failed())
        return SOAP_SYNTAX_ERROR;
    return soap->status == 200 ? SOAP_OK : SOAP_HTTP_ERROR;
}
