#pragma once

#include <QCoroTask>
#include <QJsonObject>

// Product pictures travel as files of the product's server record, not as records of their
// own. These are the image steps of the product pull and push.
namespace ProductImages {

// After a pulled product is stored: queues a download for each file of the record that no
// local image holds yet, and removes the local images whose file left the record. Images not
// yet uploaded (no address) stay.
QCoro::Task<void> storeRecordImages(QJsonObject record);

// Fetches the bytes of every image waiting for them, one at a time, without the server's
// token. An image whose file does not come back waits for the next run; a transport failure
// ends the download.
QCoro::Task<void> download();

// Uploads the new images as files of their product's record and removes the deleted ones'
// files. A failed image keeps its state; downloads are left to the pull. An answer that is not
// the server's (pb::UnexpectedAnswer) ends the push with that failure.
QCoro::Task<void> push();

} // namespace ProductImages
