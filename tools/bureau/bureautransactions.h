#pragma once

class BureauServer;
class Fixtures;

// Registers the bureau's transactions with the server; the fixtures must outlive it.
void RegisterBureauTransactions(BureauServer &server, const Fixtures &fixtures);
