#pragma once

#include <QString>

#include "transaction.h"

class BureauState;
class Fixtures;

// The bureau's side of an upload (transactions 1336421 and 1336501 through the
// gateway, 6501 through the relay library). The records of every packet go
// into the enterprise's state (BureauState: a record that arrives again is
// counted as a duplicate and not stored twice). An upload is taken whatever
// control code its header holds. The last packet accepted gets a new control
// code; its reply carries the renumbering records of the fixture
// "renumbering.txt" (one record's fields per line, "~|~" between them). A
// vehicle-tax batch moves the vehicle-tax code only: the unit does not keep a
// code from its reply.
class UploadService {
public:
    UploadService(const Fixtures &fixtures, BureauState &state);

    BureauReply upload(const BureauRequest &request);       // 1336421, 1336501
    BureauReply relayUpload(const BureauRequest &request);  // 6501
    // 1336411 kind 3, the permission to exchange: "0" when the request's
    // control code (field 4) is the enterprise's current one or the enterprise
    // has none yet, else "1" with the current, declaration and previous codes.
    BureauReply permission(const BureauRequest &request) const;

private:
    QString renumbering() const;

    const Fixtures &fixtures_;
    BureauState &state_;
};
