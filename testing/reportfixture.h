#pragma once

// The rows the report templates of qbrs/ read, for tests that print them
// (SQL statements separated by ";", loaded into a database made from the
// schema).
extern const char *const kReportFixture;
