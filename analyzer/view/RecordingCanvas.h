#pragma once
// TRecordingCanvas: an ICanvas that draws nothing and keeps the list of calls,
// in order, for tests that check what a drawing emits rather than its pixels.

#include <cstdint>
#include <vector>

#include "analyzer/view/Canvas.h"

namespace ruva::analyzer::view {

struct TCanvasCall {
  enum class EKind : std::uint8_t { Pen, Brush, Fill, Move, Line };
  EKind kind;
  int a = 0, b = 0, c = 0, d = 0;  // Fill: left, top, right, bottom; Move/Line: x, y; Pen: width
  TRgb color{0, 0, 0};             // Pen, Brush
  EPenStyle style = EPenStyle::Solid;
  EPenMode mode = EPenMode::Copy;
  bool operator==(const TCanvasCall&) const = default;
};

class TRecordingCanvas : public ICanvas {
 public:
  TRecordingCanvas(int width, int height) : m_width(width), m_height(height) {}

  const std::vector<TCanvasCall>& Calls() const { return m_calls; }
  void Clear() { m_calls.clear(); }

  int Width() const override { return m_width; }
  int Height() const override { return m_height; }
  void SetPen(TRgb color, int width, EPenStyle style, EPenMode mode) override {
    m_calls.push_back({TCanvasCall::EKind::Pen, width, 0, 0, 0, color, style, mode});
  }
  void SetBrush(TRgb color) override {
    m_calls.push_back({TCanvasCall::EKind::Brush, 0, 0, 0, 0, color});
  }
  void FillRect(int left, int top, int right, int bottom) override {
    m_calls.push_back({TCanvasCall::EKind::Fill, left, top, right, bottom});
  }
  void MoveTo(int x, int y) override { m_calls.push_back({TCanvasCall::EKind::Move, x, y}); }
  void LineTo(int x, int y) override { m_calls.push_back({TCanvasCall::EKind::Line, x, y}); }

 private:
  int m_width;
  int m_height;
  std::vector<TCanvasCall> m_calls;
};

}  // namespace ruva::analyzer::view
