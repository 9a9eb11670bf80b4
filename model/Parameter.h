// One model parameter: a value kept normalised to 0..1, converted to a real value by its taper
// and to text by its unit.
#pragma once
#include "model/ParameterDef.h"

#include <cstdint>

class Parameter {
public:
    explicit Parameter(const ParameterDef& def);
    virtual ~Parameter();

    // Hooks for taper 8 and unit 17; the base versions do nothing and give 0.
    virtual void InitCustomTaper();
    virtual int ParseCustom(const char* text, int length);
    virtual int FormatCustomUnit(float* real, float* normalised, char* buffer, int size);
    virtual int FormatCustomNumber(float real, float normalised, char* buffer, int size);
    virtual float CustomFromNormalized(float normalised);
    virtual float CustomToNormalized(float real);

    // Real value in, clamped to the range and normalised; nobody is told.
    virtual void SetValue(float real);
    virtual float GetValue();
    // Reads text by the unit (on/off words, numbers with k/M/m/u/n multipliers); nobody is told.
    virtual void SetValueFromText(const char* text, int length);

    // Text operations: `size` is the capacity of `buffer` in bytes, NUL included. A text that does
    // not fit is shortened or left empty, never cut inside a number; nothing is written when size <= 0.
    virtual void FormatValue(float real, float normalised, char* buffer, int size);
    virtual void GetValueText(char* buffer, int size);
    // Both return the length of the text written. FormatUnit may rescale *real (automatic units).
    virtual int FormatNumber(float real, float normalised, char* buffer, int size);
    virtual int FormatUnit(float* real, float* normalised, char* buffer, int size);

    // The stepped taper is not clamped to the range on the way back: 1.0 of a 1..6 parameter reads 9.
    virtual float ToNormalized(float real);
    virtual float FromNormalized(float normalised);

    // Reads at most `length` bytes: blanks first, then digits up to the next blank. No exponents.
    static float ParseNumber(const char* text, int length);

    // The stored value as is: callers that write it directly (controls, the mixer engine) may
    // store values outside 0..1; every reading of the real value clamps.
    float GetNormalized() const { return mValue; }
    void SetNormalized(float normalised) { mValue = normalised; }

    uint32_t GetId() const { return mId; }
    uint32_t GetTaper() const { return mTaper; }
    uint32_t GetUnit() const { return mUnit; }
    const char* GetName() const { return mName; }
    float GetMin() const { return mMin; }
    float GetMax() const { return mMax; }
    float GetDefault() const { return mDefault; }
    // Steps of the stepped taper: the smallest power of two at least the whole range, at least 1.
    int32_t GetSteps() const { return mSteps; }

protected:
    // Precomputes the taper's end points, then takes the default value.
    void Init();

private:
    uint32_t mId = 0;
    uint32_t mTaper = kTaperLinear;
    uint32_t mUnit = kUnitNone;
    char mName[kParameterNameSize] = {};
    float mMin = 0.0f;
    float mLogMin = 0.0f;
    float mExpMin = 0.0f;
    float mPow2Min = 0.0f;
    float mPow10Min = 0.0f;
    float mMax = 0.0f;
    float mLogMax = 0.0f;
    float mExpMax = 0.0f;
    float mPow2Max = 0.0f;
    float mPow10Max = 0.0f;
    float mInvLn2 = 0.0f;
    float mDefault = 0.0f;
    int32_t mSteps = 0;
    float mValue = 0.0f;
};
