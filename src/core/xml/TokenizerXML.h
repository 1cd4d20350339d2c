#pragma once

// The tokenizer under the XML reader. It holds one whole file in memory and
// cuts it into names, quoted strings, numbers, punctuation and the end of
// input, decoding character entities as it reads and skipping blanks and "#"
// line comments between tokens.

#include <cstdint>

enum eXMLTokenKind : int {
    kXMLTokenNone = 0,  // nothing read since Init
    kXMLTokenEOF = 1,
    kXMLTokenString = 2,  // a name, or a quoted string without its quotes
    kXMLTokenInteger = 3,
    kXMLTokenFloat = 4,
    kXMLTokenLeftParen = 5,
    kXMLTokenRightParen = 6,
    kXMLTokenLeftBrace = 7,
    kXMLTokenRightBrace = 8,
    kXMLTokenLeftBracket = 9,
    kXMLTokenRightBracket = 10,
    kXMLTokenBang = 11,
    kXMLTokenEquals = 12,
    kXMLTokenGreater = 13,
    kXMLTokenLess = 14,
    kXMLTokenComma = 15,
    kXMLTokenSemicolon = 16,
    kXMLTokenEnd = 17,  // a name equal to END in any case
    kXMLTokenSlash = 18,
    kXMLTokenQuestion = 19,
    // A character that begins no token (an apostrophe, a full stop outside a
    // number, a byte above 127, ...). The reader passes over it.
    kXMLTokenOther = 20,
};

class cTokenizerXML {
public:
    // The end of input as GetChar and RawGetChar report it. Every byte of
    // the file, 0xFF included, reads as a value from 0 to 255, so this signal
    // never stands for data.
    static constexpr int kEndOfInput = -1;
    // A token's text holds at most this many characters and its terminator;
    // an entity's name is cut at the same length.
    static constexpr int kMaxTokenLength = 4095;

    cTokenizerXML();
    virtual ~cTokenizerXML();
    cTokenizerXML(const cTokenizerXML&) = delete;
    cTokenizerXML& operator=(const cTokenizerXML&) = delete;

    void Init();
    // Loads the whole file through the engine file layer. False when the file
    // cannot be loaded.
    bool Open(const char* fileName);
    // Takes a copy of `size` bytes of text already in memory, for readers fed
    // from memory rather than the disc. False for a null text or a negative
    // size, or when the copy cannot be made.
    bool OpenBuffer(const char* bytes, int size);
    bool Close();

    int RawGetChar();
    // Puts a character back, writing it into the buffer so that a decoded
    // entity reads back as its character. Putting back the end of input does
    // nothing: the position is still at the end.
    void UnGetChar(int c);
    int GetChar();
    // Reads the next token into the token text and kind. Always 1; the end of
    // input shows in the kind and in the end flag.
    int ReadToken();
    bool ReadToNextLine();

    char* GetToken() { return mToken; }
    const char* GetToken() const { return mToken; }
    int GetTokenLength() const { return mTokenLength; }
    int GetTokenKind() const { return mKind; }
    bool IsEndOfInput() const { return mEndOfInput; }

    static bool IsStringableChar(int c);
    // Hexadecimal text to a value: a leading "0x" is skipped, the digits run
    // to a blank, a line end, a comma or the end of the text; a character
    // that is no hex digit, or a ninth digit, gives 0.
    static unsigned int atox(const char* text);
    // 0-15 for a hex digit, 255 for anything else.
    static unsigned char ctox(char c);
    // Decimal text to a value by the C library's atoi rules: leading blanks,
    // an optional sign, the digits up to the first other character, 0 when
    // there are none. Values beyond 32 bits saturate, as strtol's do.
    static int32_t DecimalToInt(const char* text);

private:
    void AdoptBuffer(char* buffer, int size);
    // Appends a character to the token text when there is room; otherwise
    // puts it back, so that it starts the next token.
    bool Take(int c);
    void SetSingle(int c, int kind);
    void ReadQuoted();
    void ReadNumber(int first);
    void ReadName(int first);

    char mToken[kMaxTokenLength + 1];
    int mTokenLength;
    int mKind;
    char* mFileBuffer;
    int mFileSize;
    int mPosition;
    bool mEndOfInput;
};
