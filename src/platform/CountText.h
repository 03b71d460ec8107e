#pragma once
// A count the seller types or scans (units, quantities, label counts), read
// within the bounds of what it counts. Only a whole number is a count: blanks
// around it are ignored, a sign other than a leading "-" is not taken, and a
// number of any length is read without overflow (a carton code scanned into
// the cell reads as a count above every bound, never as a wrapped one).
#include <QString>
#include <QStringView>
#include <QtGlobal>

#include <optional>

namespace CountText {

// The largest quantity a listing, a row or a label job of one line takes.
constexpr qint64 kLargestCount = 2147483647;

enum class Reading {
    Count,        // a whole number from 0 to the bound
    Negative,     // a whole number below 0
    NotANumber,   // anything else (empty, letters, a fraction)
    AboveBound,   // a whole number above the bound
};

struct Read {
    Reading reading = Reading::NotANumber;
    qint64 value = 0;  // the count when reading is Count, else 0
    bool ok() const { return reading == Reading::Count; }
};

// `text` as a count of at most `bound` (0 or more).
Read read(QStringView text, qint64 bound);

// A count already held as a number (a sum of counts) within `bound`: Count,
// Negative below 0, AboveBound past the bound; never cut to the bound.
Read within(qint64 value, qint64 bound);

// The seller's message for a count that was not taken: "The quantity cannot
// be below 0", "The quantity must be a whole number" or "The quantity cannot
// be more than <bound>".
QString refusalText(const Read& read, qint64 bound);

// A count the seller typed into a field or a cell: its value when it reads
// as a count of at most `bound`; otherwise its refusal (refusalText) is shown
// as an error titled "Invalid" and nothing is answered. GUI thread.
std::optional<qint64> typed(QStringView text, qint64 bound);

// a + b for counts of 0 or more, held at the largest 64-bit count instead of
// overflowing.
qint64 add(qint64 a, qint64 b);

}  // namespace CountText
