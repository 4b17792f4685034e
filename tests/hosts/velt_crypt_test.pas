{ The Pascal unit under Free Pascal against the built library: the hosts'
  known answers, round trips of every function at many lengths, Unicode
  strings taken as UTF-8, and failures surfacing as EVeltCrypt with the
  function and argument named. Usage: velt_crypt_test known_answers.tsv }
program velt_crypt_test;

{$IFDEF FPC}
  {$MODE DELPHI}{$H+}
{$ENDIF}

uses
  SysUtils, VeltCrypt;

var
  Passed, Failed: Integer;

procedure Expect(Ok: Boolean; const What: string);
begin
  if Ok then Inc(Passed)
  else
  begin
    Inc(Failed);
    WriteLn('FAIL: ', What);
  end;
end;

function Unescape(const Field: RawByteString): RawByteString;
var
  I: Integer;
begin
  Result := '';
  I := 1;
  while I <= Length(Field) do
  begin
    if (Field[I] = '\') and (I + 3 <= Length(Field)) and (Field[I + 1] = 'x') then
    begin
      Result := Result + AnsiChar(StrToInt('$' + string(Copy(Field, I + 2, 2))));
      Inc(I, 4);
    end
    else
    begin
      Result := Result + Field[I];
      Inc(I);
    end;
  end;
end;

function Split(const Line: RawByteString; out Fields: array of RawByteString): Integer;
var
  I: Integer;
begin
  Result := 0;
  Fields[0] := '';
  for I := 1 to Length(Line) do
    if Line[I] = #9 then
    begin
      Inc(Result);
      Fields[Result] := '';
    end
    else
      Fields[Result] := Fields[Result] + Line[I];
  Inc(Result);
end;

function CallByName(const Name: RawByteString; const A: array of RawByteString): RawByteString;
begin
  if Name = 'AESEncrypt' then Result := VeltAESEncrypt(A[0], A[1])
  else if Name = 'AESDecrypt' then Result := VeltAESDecrypt(A[0], A[1])
  else if Name = 'DESEncrypt' then Result := VeltDESEncrypt(A[0], A[1])
  else if Name = 'DESDecrypt' then Result := VeltDESDecrypt(A[0], A[1])
  else if Name = 'BlowFishEncrypt' then Result := VeltBlowFishEncrypt(A[0], A[1])
  else if Name = 'BlowFishDecrypt' then Result := VeltBlowFishDecrypt(A[0], A[1])
  else if Name = 'Base64Encode' then Result := VeltBase64Encode(A[0])
  else if Name = 'Base64Decode' then Result := VeltBase64Decode(A[0])
  else if Name = 'MD5Encrypt' then Result := VeltMD5(A[0])
  else if Name = 'SHAEncrypt' then Result := VeltSHA512(A[0])
  else if Name = 'RSAEncrypt' then Result := VeltRSAEncrypt(A[0], A[1])
  else if Name = 'RSADecrypt' then Result := VeltRSADecrypt(A[0], A[1], A[2])
  else raise Exception.Create('no function ' + string(Name));
end;

procedure KnownAnswers(const Path: string);
var
  F: TextFile;
  Line: RawByteString;
  Fields, Args: array[0..7] of RawByteString;
  N, I, Rows: Integer;
  Got: RawByteString;
begin
  Rows := 0;
  AssignFile(F, Path);
  Reset(F);
  while not Eof(F) do
  begin
    ReadLn(F, Line);
    if (Line = '') or (Line[1] = '#') then Continue;
    N := Split(Line, Fields);
    for I := 2 to N - 1 do Args[I - 2] := Unescape(Fields[I]);
    for I := N - 2 to 5 do Args[I] := '';
    Inc(Rows);
    try
      Got := CallByName(Fields[0], Args);
      Expect((Copy(Fields[1], 1, 1) <> '!') and (Got = Unescape(Fields[1])), string(Line));
    except
      on E: EVeltCrypt do
        Expect(Fields[1] = '!' + RawByteString(VeltStatusName(E.Status)), string(Line) + ': ' + E.Message);
    end;
  end;
  CloseFile(F);
  Expect(Rows > 20, 'known answers read');
end;

procedure RoundTrips;
const
  Lengths: array[0..12] of Integer = (0, 1, 7, 8, 9, 15, 16, 17, 31, 32, 33, 100, 1000);
var
  L, I, Index: Integer;
  Text, Key, Cipher, B64: RawByteString;
  Pair: TVeltKeyPair;
begin
  RandSeed := 7;
  for L in Lengths do
  begin
    Text := '';
    SetLength(Text, L);
    for I := 1 to L do Text[I] := AnsiChar(1 + Random(255));
    Key := Copy(Text, 1, L mod 11);
    Cipher := VeltAESEncrypt(Text, Key);
    Expect(Length(Cipher) = 2 * (((L + 15) div 16) * 16 + Ord(L = 0) * 16), Format('AES length %d', [L]));
    Expect(VeltAESDecrypt(RawByteString(LowerCase(string(Cipher))), Key) = Text, Format('AES round trip %d', [L]));
    Expect(VeltDESDecrypt(VeltDESEncrypt(Text, Key), Key) = Text, Format('DES round trip %d', [L]));
    Expect(VeltBlowFishDecrypt(VeltBlowFishEncrypt(Text, Key), Key) = Text, Format('Blowfish round trip %d', [L]));
    if L > 0 then
    begin
      B64 := VeltBase64Encode(Text);
      Expect(Length(B64) = 4 * ((L + 2) div 3), Format('Base64 length %d', [L]));
      Expect(VeltBase64Decode(B64) = Text, Format('Base64 round trip %d', [L]));
    end;
    Expect(Length(VeltMD5(Text)) = 32, Format('MD5 length %d', [L]));
    Expect(Length(VeltSHA512(Text)) = 128, Format('SHA-512 length %d', [L]));
  end;
  Expect(VeltBase64Decode('AEEA') = #0'A'#0, 'decoded zero bytes kept');
  for Index in [0, 2] do
  begin
    Pair := VeltRSAMakeKey(Index);
    Expect(Length(Pair.Modulus) = 32 shl Index, Format('RSA modulus digits %d', [Index]));
    Text := 'Attack at dawn, and bring the maps: all of them.';
    Cipher := VeltRSAEncrypt(Text, Pair.Modulus);
    Expect(VeltRSADecrypt(Cipher, Pair.Modulus, Pair.PrivateExponent) = Text, Format('RSA round trip %d', [Index]));
    Expect(VeltRSAEncrypt('', Pair.Modulus) = '', 'RSA of the empty text');
    Expect(VeltRSADecrypt(VeltRSAEncrypt('', Pair.Modulus), Pair.Modulus, Pair.PrivateExponent) = '',
      'RSA round trip of the empty text');
  end;
end;

{ A UnicodeString (or WideString) is taken as its UTF-8 bytes, in any
  argument, beside byte strings in the others. }
procedure UnicodeStrings;
var
  U: UnicodeString;
  W: WideString;
  Bytes, Key: RawByteString;
begin
  { 'café' and U+1F600 (a surrogate pair), built from code units so that the
    source file's code page plays no part. }
  U := UnicodeString(#$0063#$0061#$0066#$00E9#$D83D#$DE00);
  W := U;
  Bytes := #$63#$61#$66#$C3#$A9#$F0#$9F#$98#$80;
  Key := #$FF#$80'k';
  Expect(VeltMD5(U) = VeltMD5(UTF8Encode(U)), 'VeltMD5(U) = VeltMD5(UTF8Encode(U))');
  Expect(VeltMD5(U) = VeltMD5(Bytes), 'a UnicodeString is hashed as its UTF-8 bytes');
  Expect(VeltSHA512(W) = VeltSHA512(Bytes), 'a WideString is hashed as its UTF-8 bytes');
  Expect(VeltAESEncrypt(U, Key) = VeltAESEncrypt(Bytes, Key), 'UnicodeString text, byte-string key');
  Expect(VeltBlowFishEncrypt(Key, U) = VeltBlowFishEncrypt(Key, Bytes), 'byte-string text, UnicodeString key');
  Expect(VeltDESDecrypt(VeltDESEncrypt(U, U), Bytes) = Bytes, 'DES round trip of a UnicodeString');
  Expect(VeltBase64Encode(U) = 'Y2Fmw6nwn5iA', 'Base64 of a UnicodeString');
  Expect(VeltBase64Decode(UnicodeString('Y2Fmw6nwn5iA')) = Bytes, 'Base64 text as a UnicodeString');
end;

procedure Throws(const Which: Integer; Status: CryptStatus; const Message, What: string);
var
  Pair: TVeltKeyPair;
begin
  try
    case Which of
      0: VeltMD5('a'#0'b');
      1: VeltAESEncrypt('text', 'k'#0'ey');
      2: VeltAESDecrypt('ABC', 'k');
      3: VeltBase64Decode('QU D');
      4: VeltBase64Encode('');
      5: VeltRSAMakeKey(6);
      6: VeltRSAEncrypt('text', 'ABC');
      7:
        begin
          Pair := VeltRSAMakeKey(0);
          VeltRSADecrypt(VeltRSAEncrypt('abc', Pair.Modulus), Pair.Modulus, '01');
        end;
      8:
        begin
          Pair := VeltRSAMakeKey(0);
          VeltRSADecrypt('', Pair.Modulus, '123');
        end;
      9: VeltRSADecrypt('', StringOfChar('0', 32), 'A'#0);
    end;
    Expect(False, What + ': no exception');
  except
    on E: EVeltCrypt do
      Expect((E.Status = Status) and (Pos(Message, E.Message) > 0), What + ': ' + E.Message);
  end;
end;

begin
  Passed := 0;
  Failed := 0;
  KnownAnswers(ParamStr(1));
  RoundTrips;
  Throws(0, STATUS_BAD_CHARACTER, 'the text holds a zero byte', 'zero byte in a text');
  Throws(1, STATUS_BAD_CHARACTER, 'the text holds a zero byte', 'zero byte in a key');
  Throws(2, STATUS_BAD_LENGTH, 'STATUS_BAD_LENGTH (-2)', '3 digits');
  Throws(3, STATUS_BAD_CHARACTER, 'outside the accepted alphabet', 'space in Base64');
  Throws(4, STATUS_BAD_LENGTH, 'STATUS_BAD_LENGTH', 'empty Base64 text');
  Throws(5, STATUS_BAD_SIZE, 'STATUS_BAD_SIZE', 'size index 6');
  Throws(6, STATUS_BAD_LENGTH, 'STATUS_BAD_LENGTH', '3-digit modulus');
  Throws(7, STATUS_INVALID_VALUE, 'STATUS_INVALID_VALUE', 'wrong private exponent');
  Throws(8, STATUS_BAD_LENGTH, 'STATUS_BAD_LENGTH', 'empty ciphertext, odd exponent');
  Throws(9, STATUS_BAD_CHARACTER, 'RSADecrypt: STATUS_BAD_CHARACTER (-3): the text holds a zero byte (argument PrivateExponent)',
    'zero byte named');
  try
    VeltAESEncrypt('text', 'k'#0);
    Expect(False, 'zero byte in a key: no exception');
  except
    on E: EVeltCrypt do
      Expect((E.FunctionName = 'AESEncrypt') and (E.ArgumentName = 'Key'), 'zero byte names ' + E.FunctionName + ' ' + E.ArgumentName);
  end;
  UnicodeStrings;
  WriteLn(Passed, ' passed, ', Failed, ' failed');
  if Failed > 0 then Halt(1);
end.
