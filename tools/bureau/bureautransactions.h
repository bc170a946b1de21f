#pragma once

class BureauServer;
class DownloadService;
class Fixtures;
class UploadService;

// Registers the bureau's transactions with the server; the fixtures and the
// upload and download services must outlive it.
void RegisterBureauTransactions(BureauServer &server, const Fixtures &fixtures, UploadService &uploads,
                                DownloadService &downloads);
