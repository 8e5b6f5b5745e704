#include "ReportWriter.h"

#include "ReportText.h"

ReportWriter::ReportWriter(std::string_view fileName, char decimalSeparator)
    : report_(fileName), decimalSeparator_(decimalSeparator)
{
    // A piece goes out once it is full; its last line, far shorter than a
    // piece, still fits.
    piece_.reserve(2 * PieceSize);
}

void ReportWriter::WindowClosed(const WindowAverage& window)
{
    AppendReportLine(piece_, window, decimalSeparator_);
    if (piece_.size() >= PieceSize) {
        WritePiece();
    }
}

std::optional<SummaryError> ReportWriter::Commit()
{
    WritePiece();
    if (error_) {
        return error_;
    }
    return report_.Commit();
}

void ReportWriter::WritePiece()
{
    if (!error_ && !created_) {
        error_ = report_.Create();
        created_ = true;
    }
    if (!error_) {
        error_ = report_.Append(piece_);
    }
    piece_.clear();
}
