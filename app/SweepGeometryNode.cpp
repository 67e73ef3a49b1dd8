/*
 * Holds one series as a flat-coloured triangle list in which column x owns vertices 6x to 6x + 5.
 * reset() sizes the buffer, setColumn() rewrites vertices in place, and changed() has to follow a
 * batch, because setColumn() marks nothing dirty.
 */
#include "app/SweepGeometryNode.h"

#include <cstring>

namespace {

constexpr int kVerticesPerColumn = 6;

} // namespace

SweepGeometryNode::SweepGeometryNode()
    : m_geometry(QSGGeometry::defaultAttributes_Point2D(), 0)
{
    m_geometry.setDrawingMode(QSGGeometry::DrawTriangles);
    // Rewritten a little at every tick.
    m_geometry.setVertexDataPattern(QSGGeometry::DynamicPattern);
    setGeometry(&m_geometry);
    setMaterial(&m_material);
}

void SweepGeometryNode::reset(int columns, const QColor &color)
{
    m_geometry.allocate(columns * kVerticesPerColumn);
    // allocate() leaves the vertices uninitialised; all at zero, the triangles have no area and
    // draw nothing.
    std::memset(m_geometry.vertexData(), 0, size_t(m_geometry.vertexCount()) * m_geometry.sizeOfVertex());
    m_material.setColor(color);
    markDirty(QSGNode::DirtyGeometry | QSGNode::DirtyMaterial);
}

void SweepGeometryNode::setColumn(int x, int top, int bottom)
{
    if (x < 0 || (x + 1) * kVerticesPerColumn > m_geometry.vertexCount())
        return;
    // The bottom row is included, hence + 1: rows 5 to 5 span y 5 to 6, while an empty column (0,
    // -1) gets no height.
    const float l = float(x), r = float(x + 1), t = float(top), b = float(bottom + 1);
    QSGGeometry::Point2D *v = m_geometry.vertexDataAsPoint2D() + x * kVerticesPerColumn;
    v[0].set(l, t);
    v[1].set(r, t);
    v[2].set(l, b);
    v[3].set(r, t);
    v[4].set(r, b);
    v[5].set(l, b);
}

void SweepGeometryNode::changed()
{
    markDirty(QSGNode::DirtyGeometry);
}
