#pragma once

class ZirRegisterSuite;

// Builds the register suite of one RegisterType (0..5); null for a type without a map.
// The register factory calls it once per type, in type order.
ZirRegisterSuite *zirCreateRegisterSuite(int type);
