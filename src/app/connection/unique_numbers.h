#pragma once

#include <QCoroTask>
#include <QString>

#include <exception>
#include <optional>

// Numbers that name one record of the company: a batch's number, a product's code. Devices
// working apart pick the same ones (a batch number comes from the product and the day); the
// server refuses the second record of a number, and the device that made it gives its own row a
// free number, tells the user, and sends it again, so every device ends with both records.
namespace UniqueNumbers {

struct Numbered {
    QString table; // the device's table and the server's collection
    QString column; // the number's column and field
    QString what; // "Batch", "Product": how the user's message names a row
};

const Numbered& batches();
const Numbered& products();

// Whether `error` is the server's refusal of a record whose number another record of the
// company holds.
bool isTaken(std::exception_ptr error, const Numbered& table);

// The device's own row `id`, never uploaded and still holding `taken`, takes a number that
// neither this device nor the server knows, and the user is told. Gives the new number; none
// when the row is no longer such a row. Fails when the server cannot be asked.
QCoro::Task<std::optional<QString>> renumber(Numbered table, QString id, QString taken);

// A record of another device arrives holding `number`: the device's own never-uploaded row that
// holds it (any but `arrivingId`) is renumbered. False when no such row holds it.
QCoro::Task<bool> yieldTo(Numbered table, QString number, QString arrivingId);

} // namespace UniqueNumbers
