/*
 * Gathers the lines of closed windows into a piece bound for the report file or the caller's
 * string. WindowClosed fills it, WritePiece empties it, and Commit must come last to send the
 * rest. The first file error stops further writes.
 */
#include "ReportWriter.h"

#include "ReportText.h"

ReportWriter::ReportWriter(std::string_view fileName, char decimalSeparator) : decimalSeparator_(decimalSeparator)
{
    report_.emplace(fileName);
    // A piece goes out once it is full; its last line, far shorter than a
    // piece, still fits.
    piece_.reserve(2 * PieceSize);
}

ReportWriter::ReportWriter(std::string& lines, char decimalSeparator)
    : memory_(&lines), decimalSeparator_(decimalSeparator)
{
}

void ReportWriter::WindowClosed(const WindowAverage& window)
{
    const size_t before = piece_.size();
    AppendReportLine(piece_, window, decimalSeparator_);
    length_ += piece_.size() - before;
    // windows_ is still this window's index: if noting began after 5 windows, the sixth (index 5)
    // lands in lineEnds_[0].
    if (windows_ >= notedFrom_) {
        lineEnds_.push_back(length_);
    }
    ++windows_;
    if (piece_.size() >= PieceSize) {
        WritePiece();
    }
}

std::optional<ReportError> ReportWriter::Commit()
{
    // Even an empty piece goes out, so a run without windows still creates its file.
    WritePiece();
    if (error_) {
        return error_;
    }
    return memory_ != nullptr ? std::nullopt : report_->Commit();
}

std::optional<uint64_t> ReportWriter::LineEnd(uint64_t window) const
{
    if (window < notedFrom_ || window - notedFrom_ >= lineEnds_.size()) {
        return std::nullopt;
    }
    return lineEnds_[window - notedFrom_];
}

void ReportWriter::WritePiece()
{
    if (memory_ != nullptr) {
        *memory_ += piece_;
        piece_.clear();
        return;
    }
    if (!error_ && !created_) {
        error_ = report_->Create();
        created_ = true;
    }
    if (!error_) {
        error_ = report_->Append(piece_);
    }
    // Cleared after an error too, so dropped lines don't pile up.
    piece_.clear();
}
