// The namespace table of the report service. The first four are the published
// SOAP 1.1 and XML Schema namespaces; on input the envelope, encoding and
// schema prefixes also accept the later W3C versions. The service's own URIs
// are ours (see qbservice.h).
#include "stdsoap2.h"

SOAP_NMAC struct Namespace namespaces[] = {
    {"SOAP-ENV", "http://schemas.xmlsoap.org/soap/envelope/", "http://www.w3.org/*/soap-envelope", nullptr},
    {"SOAP-ENC", "http://schemas.xmlsoap.org/soap/encoding/", "http://www.w3.org/*/soap-encoding", nullptr},
    {"xsi", "http://www.w3.org/2001/XMLSchema-instance", "http://www.w3.org/*/XMLSchema-instance", nullptr},
    {"xsd", "http://www.w3.org/2001/XMLSchema", "http://www.w3.org/*/XMLSchema", nullptr},
    {"db", "urn:tavimo:qbservice:db", nullptr, nullptr},
    {"bdo", "urn:tavimo:qbservice:bdo", nullptr, nullptr},
    {"ns1", "urn:tavimo:qbservice:writeback", nullptr, nullptr},
    {"ns2", "urn:tavimo:qbservice:datasocket", nullptr, nullptr},
    {"ns3", "urn:tavimo:qbservice:batchprint", nullptr, nullptr},
    {"ns5", "urn:tavimo:qbservice:scheduler", nullptr, nullptr},
    {"ns6", "urn:tavimo:qbservice:olapscheduler", nullptr, nullptr},
    {"ns7", "urn:tavimo:qbservice:aggregate", nullptr, nullptr},
    {"ns8", "urn:tavimo:qbservice:reportpaper", nullptr, nullptr},
    {"qb", "urn:tavimo:qbservice", nullptr, nullptr},
    {nullptr, nullptr, nullptr, nullptr}};
