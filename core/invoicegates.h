#pragma once

// The gates every issuing command passes before its invoice form opens. Dates
// are whole numbers yyyymmdd read from the server's clock and the settings,
// parsed here, so no result depends on the workstation's date format.

// -1 on an error; 1 when the server date lies before 100/fwqsj (the lowest
// valid date); 2 when a not-voided invoice is dated after the server date;
// 0 otherwise.
int CheckInvoiceServerDate();

// The issuing window the bureau set in module 400 for kind (1 real estate,
// 2 construction) and selfIssue (1 self-issue, 0 agent issue); "99991231"
// means no bound. 1 when the window starts after the server date, 2 when it
// ended before it, 0 inside it, -1 on an error or a missing or impossible date.
int CheckIssuingPeriod(int kind, int selfIssue);
