#pragma once

class BureauServer;
class Fixtures;
class UploadService;

// Registers the bureau's transactions with the server; the fixtures and the
// upload service must outlive it.
void RegisterBureauTransactions(BureauServer &server, const Fixtures &fixtures, UploadService &uploads);
