#pragma once

class QColor;
class QSGNode;

// What a sweep chart asks of the scene node that draws one of its series,
// whichever renderer draws it. A series is a row of one-pixel columns, one
// per x; the node keeps its own copy, since it is drawn on the render thread.
class SweepSeriesNode
{
public:
    virtual ~SweepSeriesNode() = default;

    virtual QSGNode *node() = 0;
    // Empties the series and gives it room for `columns` columns.
    virtual void reset(int columns, const QColor &color) = 0;
    // Column x covers the rows top to bottom, both included.
    virtual void setColumn(int x, int top, int bottom) = 0;
    // Tells the renderer after a batch of columns.
    virtual void changed() = 0;
};
