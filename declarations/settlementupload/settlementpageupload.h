#pragma once

// Hands the upload window the settlement's staging, confirmation and
// refusal routines (kind 4), keeping the entries others filled.
void RegisterSettlementUploadServices();
