#pragma once

#include "app/SweepSeriesNode.h"

#include <QSGFlatColorMaterial>
#include <QSGGeometry>
#include <QSGGeometryNode>

// One series for the OpenGL renderer: two triangles per column in a buffer
// sized for the whole sweep, so a new point rewrites six vertices and nothing
// is allocated while drawing. Columns not drawn yet are empty triangles.
// Triangles rather than a line strip: they fill exactly the pixels the
// software renderer's columns fill, and GL lines of one pixel do not.
class SweepGeometryNode : public QSGGeometryNode, public SweepSeriesNode
{
public:
    SweepGeometryNode();

    QSGNode *node() override { return this; }
    void reset(int columns, const QColor &color) override;
    void setColumn(int x, int top, int bottom) override;
    void changed() override;

private:
    QSGGeometry m_geometry;
    QSGFlatColorMaterial m_material;
};
