// The precompiled GoogleTest and GoogleMock headers are built with this unit;
// every test program reuses them.
