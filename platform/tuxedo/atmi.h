#pragma once

// The workstation client calls of the transaction monitor, as a C caller sees
// them. The stand-in carries each call over TCP to the address in WSNADDR
// ("//host:port"); tuxwire.h describes the frames. One connection per process,
// joined by tpinit and left by tpterm; calls are made one at a time.

#ifdef __cplusplus
extern "C" {
#endif

// Error numbers left by a failing call, read through gettperrno().
enum {
    TPEBLOCK = 3,
    TPEINVAL = 4,
    TPELIMIT = 5,
    TPENOENT = 6,
    TPEOS = 7,
    TPEPROTO = 9,
    TPESVCERR = 10,
    TPESVCFAIL = 11,
    TPESYSTEM = 12,
    TPETIME = 13,
    TPEITYPE = 17,
    TPEOTYPE = 18
};

// Client information of tpinit; the stand-in ignores everything in it.
typedef struct tpinfo_t {
    char usrname[32];
    char cltname[32];
    char passwd[32];
    char grpname[32];
    long flags;
    long datalen;
    long data;
} TPINIT;

// Adds "NAME=value" to the environment the client reads (WSNADDR, and
// TAVIMO_BLOCKTIME: seconds a call may wait for its answer, 60 when unset).
// 0 on success, -1 when the text is not of that form.
int tuxputenv(const char *entry);

// Joins the server named by WSNADDR. -1 on failure: TPEINVAL for a missing or
// malformed address, TPESYSTEM when the server cannot be reached. The server's
// answer to the join is read by the next tpcall (or tpterm), which fails with
// TPESYSTEM when the server refused it.
int tpinit(TPINIT *info);

// A typed buffer of at least size bytes; only "CARRAY" (and "STRING") exist.
char *tpalloc(const char *type, const char *subtype, long size);
void tpfree(char *buffer);

// Sends ilen bytes of idata to the service and waits for its answer. *odata
// must be a tpalloc buffer; it is grown (and may move) when the answer does not
// fit, and *olen is set to the answer's length. -1 on failure with the error
// number set; a lost connection (TPESYSTEM) or a timeout (TPETIME) also ends
// the joined state.
int tpcall(const char *service, char *idata, long ilen, char **odata, long *olen, long flags);

// Leaves the server; harmless when not joined. -1 (TPESYSTEM) when the join was
// never answered by a call and the server does not answer it now.
int tpterm(void);

// The error number of the last failing call of this thread.
int gettperrno(void);

#ifdef __cplusplus
}
#endif
