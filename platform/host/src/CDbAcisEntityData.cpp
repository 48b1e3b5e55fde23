/*
 * Builds and resets the record that stands for one body, keeping its text and kind in step.
 */
#include "host/CDbAcisEntityData.h"

CDbAcisEntityData::CDbAcisEntityData(const std::string& sat, const EType& type) : m_sat(sat), m_type(type) {}

CDbAcisEntityData::~CDbAcisEntityData() = default;

void CDbAcisEntityData::clear() {
    m_sat.clear();
    m_type = None;
}
